/*
 * Passes each log line on to a list of loggers that can change while other threads log. The list
 * is copy-on-write: adding and removing build a new list under the mutex and swap the pointer,
 * while readers copy the pointer under that mutex and walk the list after releasing it. A
 * published list is never altered, so a slow logger does not hold up changes, and a line under way
 * still goes to the loggers it started with.
 */
#include <corvane/core/logging/LoggerGroup.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

LoggerGroup::LoggerGroup(std::vector<std::shared_ptr<ILog>> logs) {
  for (auto& logger : logs) AddLogger(std::move(logger));
}

void LoggerGroup::AddLogger(std::shared_ptr<ILog> logger) {
  if (!logger) throw ArgumentNullException("logger");
  // The empty braces mean no key at all, which differs from an empty string passed as a key.
  Add({}, std::move(logger));
}

void LoggerGroup::AddLogger(std::string key, std::shared_ptr<ILog> logger) {
  if (!logger) throw ArgumentNullException("logger");
  Add(std::move(key), std::move(logger));
}

// With a key, only the key must be unique; without one, the logger's dynamic type must be unique
// among the keyless entries. A keyless FileLogger and one under the key "audit" can therefore
// coexist.
void LoggerGroup::Add(std::optional<std::string> key, std::shared_ptr<ILog> logger) {
  const ILog& held = *logger;
  std::type_index type(typeid(held));
  std::lock_guard lock(m_mutex);
  for (const auto& entry : *m_entries) {
    if (entry.key == key && (key || entry.type == type))
      throw ArgumentException("已添加了具有相同键的项。", "key");
  }
  auto next = std::make_shared<Entries>(*m_entries);
  next->push_back({std::move(key), type, std::move(logger)});
  m_entries = std::move(next);
}

template <class Match>
bool LoggerGroup::RemoveIf(Match match) {
  // Declared before the lock and so destroyed after it: if the old list holds the last reference
  // to a logger, that logger's destructor runs with the mutex free.
  std::shared_ptr<const Entries> previous;
  std::lock_guard lock(m_mutex);
  auto next = std::make_shared<Entries>();
  for (const auto& entry : *m_entries) {
    if (!match(entry)) next->push_back(entry);
  }
  if (next->size() == m_entries->size()) return false;
  previous = std::exchange(m_entries, std::move(next));
  return true;
}

bool LoggerGroup::RemoveLogger(const ILog& logger) {
  return RemoveLogger(std::type_index(typeid(logger)));
}

// Loggers added under a key are passed over, even when their type matches; they are removed by
// key.
bool LoggerGroup::RemoveLogger(std::type_index loggerType) {
  return RemoveIf([&](const Entry& entry) { return !entry.key && entry.type == loggerType; });
}

bool LoggerGroup::RemoveLogger(const std::string& key) {
  return RemoveIf([&](const Entry& entry) { return entry.key == key; });
}

std::vector<std::shared_ptr<ILog>> LoggerGroup::Logs() const {
  std::vector<std::shared_ptr<ILog>> logs;
  auto snapshot = Snapshot();
  for (const auto& entry : *snapshot) logs.push_back(entry.logger);
  return logs;
}

std::shared_ptr<const LoggerGroup::Entries> LoggerGroup::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

void LoggerGroup::WriteLog(LogType logType, const void* source, const std::string& message,
                           const std::exception_ptr& exception) {
  // Named, so that the snapshot outlives the loop (a temporary would die before the first pass).
  auto snapshot = Snapshot();
  for (const auto& entry : *snapshot) SafeLog(*entry.logger, logType, source, message, exception);
}

void LoggerGroup::SafeLog(ILog& logger, LogType logType, const void* source, const std::string& message,
                          const std::exception_ptr& exception) {
  try {
    logger.Log(logType, source, message, exception);
  } catch (...) {
    // One failing logger must not cost the others their line.
  }
}

}  // namespace Corvane
