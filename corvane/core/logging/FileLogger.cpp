/*
 * Funnels the lines of file loggers into one LogFileWriter held in process-wide state. The first
 * constructor or static Print to run creates that writer and so fixes the root; later constructors
 * compare their root with it and throw when it differs. One mutex covers creation, comparison and
 * writing, because the writer does no locking itself.
 */
#include <corvane/core/logging/FileLogger.h>

#include <memory>
#include <mutex>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LogFileWriter.h>
#include <corvane/core/logging/LogLine.h>
#include <corvane/core/reflection/TypeName.h>

namespace Corvane {

namespace {

constexpr const char* kLogsFolder = "logs";

/// What every file logger of the process shares.
struct FileLogState {
  std::mutex Mutex;
  std::unique_ptr<LogFileWriter> Writer;  // absent until a root is fixed
};

FileLogState& State() {
  static auto* state = new FileLogState;
  return *state;
}

// The link names the running executable, so its parent is the program's folder. If the link cannot
// be read, the current directory stands in.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : program.parent_path();
}

/// The shared writer, made under `root` when no root is fixed yet. Runs under the state's mutex.
template <class Root>
LogFileWriter& WriterFor(FileLogState& state, Root root) {
  // root is called only while there is no writer, so Print does not read the executable link again
  // for each line.
  if (!state.Writer) state.Writer = std::make_unique<LogFileWriter>(root() / kLogsFolder);
  return *state.Writer;
}

}  // namespace

FileLogger::FileLogger(std::optional<std::filesystem::path> rootPath)
    : FileLogger(std::move(rootPath), TypeDisplayName<FileLogger>()) {}

FileLogger::FileLogger(std::optional<std::filesystem::path> rootPath, const std::string& typeName) {
  std::filesystem::path root = rootPath && !rootPath->empty() ? *rootPath : ProgramFolder();
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  // The folders are compared as text, without resolving them, so "/srv/app" and "/srv/./app" count
  // as different roots. The logger that has just created the writer compares equal to itself.
  if (WriterFor(state, [&] { return root; }).Folder().string() != (root / kLogsFolder).string()) {
    throw CorvaneException(typeName + "无法指向不同的根路径。");
  }
}

void FileLogger::Print(const std::string& logString) {
  auto& state = State();
  std::lock_guard lock(state.Mutex);
  WriterFor(state, ProgramFolder).Print(logString);
}

void FileLogger::WriteLog(LogType logType, const void* /*source*/, const std::string& message,
                          const std::exception_ptr& exception) {
  Print(LogLine::Now(logType, message, exception).ToString());
}

}  // namespace Corvane
