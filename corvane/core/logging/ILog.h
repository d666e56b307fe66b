#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Corvane {

/// Levels of a log line; a logger's mask is a union of them.
enum class LogType : int32_t {
  None = 0,
  Trace = 1,
  Debug = 2,
  Info = 4,
  Warning = 8,
  Error = 16,
  Critical = 32,
};

constexpr LogType operator|(LogType a, LogType b) {
  return static_cast<LogType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr LogType operator&(LogType a, LogType b) {
  return static_cast<LogType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}

/// A level-filtered log sink. Implementations never let a failure reach the caller of Log.
class ILog {
 public:
  virtual ~ILog() = default;
  /// The mask of accepted levels.
  virtual LogType GetLogType() const = 0;
  virtual void SetLogType(LogType mask) = 0;
  /// Writes the line when every bit of `logType` is in the mask. `source` is the sender, passed
  /// through to the logger and never printed; `exception` may be null.
  virtual void Log(LogType logType, const void* source, const std::string& message,
                   std::exception_ptr exception) = 0;
};

}  // namespace Corvane
