/*
 * Applies the level mask before the virtual WriteLog and swallows what that throws, whether called
 * directly or, through LogAsync, on the worker pool.
 */
#include <corvane/core/logging/LoggerBase.h>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

void LoggerBase::Log(LogType logType, const void* source, const std::string& message,
                     std::exception_ptr exception) {
  if (!Accepts(logType)) return;
  try {
    WriteLog(logType, source, message, exception);
  } catch (...) {
    // A logger's failure never reaches the code that logged.
  }
}

Task<void> LoggerBase::LogAsync(LogType logType, const void* source, std::string message,
                                std::exception_ptr exception) {
  // lock() gives null for a logger without a shared owner. The mask is checked when the task runs,
  // not when it is queued.
  return RunOnPool([this, owner = weak_from_this().lock(), logType, source, message = std::move(message),
                    exception = std::move(exception)] { Log(logType, source, message, exception); });
}

}  // namespace Corvane
