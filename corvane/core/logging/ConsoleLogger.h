#pragma once

#include <cstdio>
#include <memory>

#include <corvane/core/logging/LoggerBase.h>

namespace Corvane {

/// Prints log lines to a console stream. The console loggers of a process print one whole line at
/// a time. On a terminal the level of a Warning line is yellow and of an Error line red; elsewhere
/// no colour codes are written.
class ConsoleLogger : public LoggerBase {
 public:
  /// `output` must outlive the logger.
  explicit ConsoleLogger(std::FILE* output = stdout);

  /// A logger over stdout, created on first use and never destroyed.
  static const std::shared_ptr<ConsoleLogger>& Default();

 protected:
  void WriteLog(LogType logType, const void* source, const std::string& message,
                const std::exception_ptr& exception) override;

 private:
  std::FILE* m_output;
  bool m_colour;
};

}  // namespace Corvane
