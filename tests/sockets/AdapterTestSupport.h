#pragma once
// Owners with a recording logger, byte helpers and a harness, for the adapter tests.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerBase.h>
#include <corvane/sockets/adapters/IUdpAdapterOwner.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

#include "FakeConnection.h"
#include "support/AdapterFramings.h"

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

/// `count` bytes counting up from `first`.
inline Bytes Sequence(size_t count, uint8_t first = 1) {
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

/// Picks the harness constructor that takes an adapter made elsewhere.
struct Adopt {};

/// Feeds a TCP adapter bound to a connection with a recording logger, and keeps what comes out: the
/// bytes of every packet's block, and what the adapter sends.
template <class TAdapter>
struct AdapterHarness {
  /// Makes the adapter from `args`.
  template <class... Args>
  explicit AdapterHarness(Args&&... args)
      : AdapterHarness(Adopt{}, std::make_shared<TAdapter>(std::forward<Args>(args)...)) {}
  AdapterHarness(Adopt, std::shared_ptr<TAdapter> made) : owned(std::move(made)), adapter(*owned) {
    adapter.SetReceivedCallBack([this](ByteBlock* block, IRequestInfo* request) {
      if (block != nullptr) bodies.push_back(block->ToArray());
      if (onPacket) onPacket(block, request);
    });
    adapter.SetSendCallBack(
        [this](std::span<const uint8_t> bytes) { sent.push_back(Bytes(bytes.begin(), bytes.end())); });
    adapter.OnLoaded(client);
  }
  AdapterHarness(const AdapterHarness&) = delete;
  AdapterHarness& operator=(const AdapterHarness&) = delete;

  void Feed(Bytes bytes) {
    ByteBlock block{std::span<uint8_t>(bytes)};
    adapter.ReceivedInput(block);
  }
  void FeedInChunks(const Bytes& stream, size_t chunk) {
    for (size_t offset = 0; offset < stream.size(); offset += chunk) {
      Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                 stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), offset + chunk))));
    }
  }

  std::shared_ptr<FakeTcpClient> client = std::make_shared<FakeTcpClient>();
  std::shared_ptr<TAdapter> owned;
  TAdapter& adapter;
  std::vector<Bytes> bodies;
  std::vector<Bytes> sent;
  std::function<void(ByteBlock*, IRequestInfo*)> onPacket;
};

}  // namespace Corvane::Testing
