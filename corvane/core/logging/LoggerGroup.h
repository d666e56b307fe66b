#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <corvane/core/logging/LoggerBase.h>

namespace Corvane {

/// Fans each line out to its loggers, in the order they were added; a logger that fails loses
/// only its own copy of the line. Loggers may be added and removed while others log.
class LoggerGroup : public LoggerBase {
 public:
  LoggerGroup() = default;
  explicit LoggerGroup(std::vector<std::shared_ptr<ILog>> logs);

  /// Adds under the logger's own type; throws ArgumentException when that type is present.
  void AddLogger(std::shared_ptr<ILog> logger);
  /// Adds under `key`; throws ArgumentException when the key is present.
  void AddLogger(std::string key, std::shared_ptr<ILog> logger);
  /// Removes the logger of the same type as `logger`.
  bool RemoveLogger(const ILog& logger);
  bool RemoveLogger(std::type_index loggerType);
  bool RemoveLogger(const std::string& key);
  std::vector<std::shared_ptr<ILog>> Logs() const;

  /// Writes only to the loggers whose type is exactly TLog, each through its own mask.
  template <class TLog>
  void LogTo(LogType logType, const void* source, const std::string& message,
             const std::exception_ptr& exception) {
    auto snapshot = Snapshot();
    for (const auto& entry : *snapshot) {
      if (entry.type == std::type_index(typeid(TLog)))
        SafeLog(*entry.logger, logType, source, message, exception);
    }
  }

 protected:
  void WriteLog(LogType logType, const void* source, const std::string& message,
                const std::exception_ptr& exception) override;

 private:
  struct Entry {
    std::optional<std::string> key;  // absent for loggers added by their type
    std::type_index type;
    std::shared_ptr<ILog> logger;
  };
  using Entries = std::vector<Entry>;

  std::shared_ptr<const Entries> Snapshot() const;
  void Add(std::optional<std::string> key, std::shared_ptr<ILog> logger);
  template <class Match>
  bool RemoveIf(Match match);
  static void SafeLog(ILog& logger, LogType logType, const void* source, const std::string& message,
                      const std::exception_ptr& exception);

  mutable std::mutex m_mutex;
  std::shared_ptr<const Entries> m_entries = std::make_shared<const Entries>();
};

}  // namespace Corvane
