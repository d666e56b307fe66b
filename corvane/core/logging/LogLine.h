#pragma once

#include <exception>
#include <string>

#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// The name of a level: "Warning"; a union of levels names each, "Warning, Error"; a value
/// outside the levels gives its number.
std::string LogTypeName(LogType logType);

/// The line that the console, file and text loggers write:
/// "yyyy-MM-dd HH:mm:ss ffff | Level | message", then for an exception " | 【异常消息】：" with its
/// message and "【堆栈】：" with its stack (which C++ does not keep, so it stays empty), then "\n".
/// The time is local; ffff are ten-thousandths of a second. The source is never printed.
struct LogLine {
  std::string Time;
  std::string Level;
  /// Everything after the level, the line end included.
  std::string Tail;

  static LogLine Now(LogType logType, const std::string& message, const std::exception_ptr& exception);
  std::string ToString() const { return Time + " | " + Level + Tail; }
};

}  // namespace Corvane
