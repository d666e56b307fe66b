#pragma once
// A logger that counts the errors logged through it, for tests of failures that are logged and
// not passed on.

#include <atomic>
#include <exception>
#include <string>

#include <corvane/core/logging/LoggerBase.h>

namespace Corvane::Testing {

class CountingLogger : public LoggerBase {
 public:
  std::atomic<int> Errors{0};

 protected:
  void WriteLog(LogType logType, const void* /*source*/, const std::string& /*message*/,
                const std::exception_ptr& /*exception*/) override {
    if (logType == LogType::Error) ++Errors;
  }
};

}  // namespace Corvane::Testing
