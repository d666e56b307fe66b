#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <corvane/core/logging/LoggerBase.h>

namespace Corvane {

/// Writes log lines to <root>/logs/[yyyy-MM-dd]/NNNN.log, starting a new file after 1 MiB (see
/// LogFileWriter). All file loggers of a process share one root, fixed by the first of them, and
/// one open file; their lines never interleave. A line that cannot be written is lost silently.
class FileLogger : public LoggerBase {
 public:
  /// Without `rootPath` (or with an empty one) the root is the folder of the running program.
  /// Throws CorvaneException "FileLogger无法指向不同的根路径。" when another root is in use.
  explicit FileLogger(std::optional<std::filesystem::path> rootPath = std::nullopt);

  /// Appends one finished line to the process's log file, under the root of the first file
  /// logger (or the default root when none was made yet).
  static void Print(const std::string& logString);

 protected:
  /// For a derived logger, which passes its own name, TypeDisplayName<Derived>(): the error of
  /// another root begins with it.
  FileLogger(std::optional<std::filesystem::path> rootPath, const std::string& typeName);

  void WriteLog(LogType logType, const void* source, const std::string& message,
                const std::exception_ptr& exception) override;
};

}  // namespace Corvane
