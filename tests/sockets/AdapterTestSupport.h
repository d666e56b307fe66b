#pragma once
// Owners with a recording logger, for the adapter tests.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerBase.h>
#include <corvane/sockets/adapters/IUdpAdapterOwner.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

#include "FakeConnection.h"

namespace Corvane::Testing {

/// Keeps every line logged: the messages at level Error, and every line with its level and the
/// message of its failure.
class RecordingLog : public LoggerBase {
 public:
  struct Line {
    LogType Type;
    std::string Message;
    std::string Failure;  // empty without one
  };

  std::vector<std::string> Errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
  }
  std::vector<Line> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  /// True when a line of this level and message has come (with this failure text, when given).
  bool Has(LogType type, const std::string& message, const std::string& failure = {}) const {
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines) {
      if (line.Type == type && line.Message == message && (failure.empty() || line.Failure == failure))
        return true;
    }
    return false;
  }

 protected:
  void WriteLog(LogType logType, const void*, const std::string& message,
                const std::exception_ptr& exception) override {
    std::lock_guard lock(m_mutex);
    if (logType == LogType::Error) m_errors.push_back(message);
    m_lines.push_back({logType, message, exception ? ExceptionMessage(exception) : std::string()});
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_errors;
  std::vector<Line> m_lines;
};

/// A connection whose logger records the errors it is given.
class FakeTcpClient : public SocketTestSupport::FakeTcpClient {
 public:
  FakeTcpClient() { Log = m_log; }
  std::vector<std::string> Errors() const { return m_log->Errors(); }

 private:
  std::shared_ptr<RecordingLog> m_log = std::make_shared<RecordingLog>();
};

class FakeUdpSession : public IUdpAdapterOwner {
 public:
  std::shared_ptr<ILog> Logger() const override { return m_log; }
  std::vector<std::string> Errors() const { return m_log->Errors(); }

 private:
  std::shared_ptr<RecordingLog> m_log = std::make_shared<RecordingLog>();
};

}  // namespace Corvane::Testing
