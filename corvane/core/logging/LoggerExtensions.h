/*
 * Free functions that turn a named level into a call on a logger. The plain forms call the
 * logger's virtual Log, so its own mask decides. The typed forms go through detail::LogToType,
 * which looks for a LoggerGroup behind the reference and hands the line to its LogTo. The
 * exception forms log at Error and take their text from the exception itself.
 */
#pragma once
// One call per level on any logger. The forms with a logger type, such as Warning<FileLogger>(log,
// message), write only to the loggers of exactly that type inside a LoggerGroup, each through its
// own mask; on a logger that is no group they write nothing.

#include <exception>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerGroup.h>

namespace Corvane {

namespace detail {

template <class TLog>
void LogToType(ILog& logger, LogType logType, const void* source, const std::string& message,
               const std::exception_ptr& exception) {
  // The logger itself is never compared with TLog: Error<ConsoleLogger>(log, text) writes nothing
  // when log is a lone ConsoleLogger. The cast gives null there, and the line is dropped without
  // an error.
  if (auto* group = dynamic_cast<LoggerGroup*>(&logger)) {
    group->LogTo<TLog>(logType, source, message, exception);
  }
}

}  // namespace detail

inline void Trace(ILog& logger, const std::string& message) {
  logger.Log(LogType::Trace, nullptr, message, nullptr);
}
inline void Debug(ILog& logger, const std::string& message) {
  logger.Log(LogType::Debug, nullptr, message, nullptr);
}
inline void Info(ILog& logger, const std::string& message) {
  logger.Log(LogType::Info, nullptr, message, nullptr);
}
// A string literal converts to const void*, so Info(log, "a", "b") compiles, takes "a" as the
// sender and logs only "b". Text belongs in the last argument.
inline void Info(ILog& logger, const void* source, const std::string& message) {
  logger.Log(LogType::Info, source, message, nullptr);
}
inline void Warning(ILog& logger, const std::string& message) {
  logger.Log(LogType::Warning, nullptr, message, nullptr);
}
// The sender is passed on as a bare address and never dereferenced here. A raw EasyLogger callback
// receives it; the console and file loggers ignore it.
inline void Warning(ILog& logger, const void* source, const std::string& message) {
  logger.Log(LogType::Warning, source, message, nullptr);
}
inline void Error(ILog& logger, const std::string& message) {
  logger.Log(LogType::Error, nullptr, message, nullptr);
}
inline void Error(ILog& logger, const void* source, const std::string& message) {
  logger.Log(LogType::Error, source, message, nullptr);
}
// Trace, Debug and Critical have no form with a sender; a caller that has one to pass uses Log
// directly.
inline void Critical(ILog& logger, const std::string& message) {
  logger.Log(LogType::Critical, nullptr, message, nullptr);
}
/// Logs at Error with the exception's message as the message.
inline void Exception(ILog& logger, const std::exception_ptr& exception) {
  // LogLine appends the exception's message again, so "disk full" appears both as the message and
  // after the exception label.
  logger.Log(LogType::Error, nullptr, ExceptionMessage(exception), exception);
}
// The exception's text is fetched before Log checks the mask, so a masked Error still costs that
// work.
inline void Exception(ILog& logger, const void* source, const std::exception_ptr& exception) {
  logger.Log(LogType::Error, source, ExceptionMessage(exception), exception);
}

// TLog cannot be deduced from the arguments, so Trace(log, text) picks the plain function and only
// an explicit Trace<FileLogger>(log, text) comes here. The same holds for the other typed forms
// below.
template <class TLog>
void Trace(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Trace, nullptr, message, nullptr);
}
template <class TLog>
void Debug(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Debug, nullptr, message, nullptr);
}
template <class TLog>
void Info(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Info, nullptr, message, nullptr);
}
template <class TLog>
void Info(ILog& logger, const void* source, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Info, source, message, nullptr);
}
template <class TLog>
void Warning(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Warning, nullptr, message, nullptr);
}
template <class TLog>
void Warning(ILog& logger, const void* source, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Warning, source, message, nullptr);
}
template <class TLog>
void Error(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Error, nullptr, message, nullptr);
}
template <class TLog>
void Error(ILog& logger, const void* source, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Error, source, message, nullptr);
}
template <class TLog>
void Critical(ILog& logger, const std::string& message) {
  detail::LogToType<TLog>(logger, LogType::Critical, nullptr, message, nullptr);
}
// Taken by value, so this call holds its own reference to the exception until the line has been
// handed out.
template <class TLog>
void Exception(ILog& logger, std::exception_ptr exception) {
  detail::LogToType<TLog>(logger, LogType::Error, nullptr, ExceptionMessage(exception), exception);
}
// The exception's text is fetched even when the logger turns out to be no group and the line is
// dropped.
template <class TLog>
void Exception(ILog& logger, const void* source, std::exception_ptr exception) {
  detail::LogToType<TLog>(logger, LogType::Error, source, ExceptionMessage(exception), exception);
}

}  // namespace Corvane
