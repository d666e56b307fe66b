/*
 * Turns a level, a message and an optional exception into the three text pieces of a log line. The
 * level stays separate so that a caller can wrap it in colour codes, while joining the pieces
 * gives the plain line. The clock is read when Now runs, so the time is that of formatting, not of
 * writing.
 */
#include <corvane/core/logging/LogLine.h>

#include <fmt/format.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

constexpr std::array<std::pair<LogType, const char*>, 6> kLevels{{
    {LogType::Trace, "Trace"},
    {LogType::Debug, "Debug"},
    {LogType::Info, "Info"},
    {LogType::Warning, "Warning"},
    {LogType::Error, "Error"},
    {LogType::Critical, "Critical"},
}};

// The six level bits together: 1 + 2 + 4 + 8 + 16 + 32.
constexpr int32_t kAllLevels = 63;
constexpr int64_t kNanosPerFraction = 100'000;  // nanoseconds in one ten-thousandth of a second

std::string LocalTimeText(std::chrono::system_clock::time_point now) {
  // floor rounds down even before 1970, so the fraction below is never negative.
  auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  time_t clock = std::chrono::system_clock::to_time_t(seconds);
  tm local{};
  localtime_r(&clock, &local);
  // Cut, not rounded: 123,456,789 ns past the second gives 1234.
  auto fraction =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count() / kNanosPerFraction;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {:04}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction);
}

}  // namespace

std::string LogTypeName(LogType logType) {
  auto value = static_cast<int32_t>(logType);
  if (value == 0) return "None";
  // One unknown bit turns the whole value into a number: 65 (64 + 1) gives "65", not "Trace".
  if ((value & ~kAllLevels) != 0) return std::to_string(value);
  std::string names;
  for (const auto& [level, name] : kLevels) {
    if ((value & static_cast<int32_t>(level)) == 0) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

LogLine LogLine::Now(LogType logType, const std::string& message, const std::exception_ptr& exception) {
  LogLine line{LocalTimeText(std::chrono::system_clock::now()), LogTypeName(logType), " | " + message};
  if (exception) line.Tail += " | 【异常消息】：" + ExceptionMessage(exception) + "【堆栈】：";
  line.Tail += '\n';
  return line;
}

}  // namespace Corvane
