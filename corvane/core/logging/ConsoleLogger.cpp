/*
 * Builds each log line in full before taking a process-wide mutex, then writes and flushes it in
 * one go, so lines from different console loggers do not mix. Whether to colour is settled once,
 * at construction, from whether the stream is a terminal.
 */
#include <corvane/core/logging/ConsoleLogger.h>

#include <unistd.h>

#include <mutex>

#include <corvane/core/logging/LogLine.h>

namespace Corvane {

namespace {

constexpr const char* kYellow = "\x1b[33m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kReset = "\x1b[0m";

// Allocated once and never freed, so code that logs while static objects are being destroyed still
// finds a live mutex.
std::mutex& ConsoleMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The match is exact: a union such as Warning | Error equals neither constant and stays
// uncoloured, as does Critical.
const char* LevelColour(LogType logType) {
  if (logType == LogType::Warning) return kYellow;
  if (logType == LogType::Error) return kRed;
  return nullptr;
}

}  // namespace

ConsoleLogger::ConsoleLogger(std::FILE* output)
    : m_output(output), m_colour(::isatty(::fileno(output)) == 1) {}

const std::shared_ptr<ConsoleLogger>& ConsoleLogger::Default() {
  static auto* logger = new std::shared_ptr<ConsoleLogger>(std::make_shared<ConsoleLogger>());
  return *logger;
}

void ConsoleLogger::WriteLog(LogType logType, const void* /*source*/, const std::string& message,
                             const std::exception_ptr& exception) {
  LogLine line = LogLine::Now(logType, message, exception);
  const char* colour = m_colour ? LevelColour(logType) : nullptr;
  std::string text =
      colour == nullptr ? line.ToString() : line.Time + " | " + colour + line.Level + kReset + line.Tail;
  std::lock_guard lock(ConsoleMutex());
  std::fwrite(text.data(), 1, text.size(), m_output);
  std::fflush(m_output);
}

}  // namespace Corvane
