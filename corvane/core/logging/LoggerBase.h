#pragma once

#include <atomic>
#include <memory>

#include <corvane/core/Task.h>
#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// Common base of the loggers: applies the mask, then calls WriteLog on the calling thread.
class LoggerBase : public ILog, public std::enable_shared_from_this<LoggerBase> {
 public:
  static constexpr LogType All = static_cast<LogType>(63);

  LogType GetLogType() const override { return m_logType.load(std::memory_order_relaxed); }
  void SetLogType(LogType mask) override { m_logType.store(mask, std::memory_order_relaxed); }
  void Log(LogType logType, const void* source, const std::string& message,
           std::exception_ptr exception) override;
  /// Log on the worker pool; the message is copied. A logger owned by a std::shared_ptr is kept
  /// alive by the task; any other logger (a static or a member) must outlive the task.
  Task<void> LogAsync(LogType logType, const void* source, std::string message, std::exception_ptr exception);

 protected:
  virtual void WriteLog(LogType logType, const void* source, const std::string& message,
                        const std::exception_ptr& exception) = 0;
  bool Accepts(LogType logType) const {
    return (static_cast<int32_t>(logType) & ~static_cast<int32_t>(GetLogType())) == 0;
  }

 private:
  std::atomic<LogType> m_logType{All};
};

}  // namespace Corvane
