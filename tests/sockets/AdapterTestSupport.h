#pragma once
// Owners with a recording logger, for the adapter tests.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/core/logging/LoggerBase.h>
#include <corvane/sockets/adapters/IUdpAdapterOwner.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

#include "FakeConnection.h"

namespace Corvane::Testing {

/// Keeps every line logged at level Error.
class RecordingLog : public LoggerBase {
 public:
  std::vector<std::string> Errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
  }

 protected:
  void WriteLog(LogType logType, const void*, const std::string& message,
                const std::exception_ptr&) override {
    std::lock_guard lock(m_mutex);
    if (logType == LogType::Error) m_errors.push_back(message);
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_errors;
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
