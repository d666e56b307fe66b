#pragma once

#include <functional>
#include <string>

#include <corvane/core/logging/LoggerBase.h>

namespace Corvane {

/// A logger that hands each line to a callback: the raw values, or the finished line of LogLine.
/// The callback runs on the logging thread; whatever it throws is dropped.
class EasyLogger : public LoggerBase {
 public:
  using RawAction = std::function<void(LogType, const void*, const std::string&, const std::exception_ptr&)>;
  using LineAction = std::function<void(const std::string&)>;

  explicit EasyLogger(RawAction action) : m_action(std::move(action)) {}
  explicit EasyLogger(LineAction action) : m_lineAction(std::move(action)) {}

 protected:
  void WriteLog(LogType logType, const void* source, const std::string& message,
                const std::exception_ptr& exception) override;

 private:
  RawAction m_action;
  LineAction m_lineAction;
};

}  // namespace Corvane
