/*
 * Sends end in Record, which stores the call's name and bytes under a mutex; the asynchronous ones
 * for a single buffer or a request get there from the pool through RecordLater. Connect brings the
 * client online and only Dispose takes it offline, while Close merely logs its message. The public
 * control fields have no lock, so a test sets them before other threads use the client. FakeSocket
 * keeps a connected flag of its own, which the client's online state does not follow.
 */
#pragma once
// A connection that implements the connection interfaces without a socket: it records what is sent
// through it and connects as told. For tests of what is built over the interfaces.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/sockets/interfaces/ITcpClient.h>

namespace SocketTestSupport {

using namespace Corvane;

class FakeSocket final : public ISocketHandle {
 public:
  bool Connected() const override { return m_connected.load(); }
  // With FailShutdown set it throws before anything changes, so the socket stays connected and
  // LastShutdown keeps its value. Otherwise any direction, even a one-sided one, clears the
  // connected flag.
  void Shutdown(SocketShutdown how) override {
    if (FailShutdown) throw CorvaneException("shutdown failed");
    LastShutdown = how;
    m_connected.store(false);
  }
  void SetConnected(bool connected) { m_connected.store(connected); }

  bool FailShutdown = false;
  // Empty until a shutdown succeeds.
  std::optional<SocketShutdown> LastShutdown;

 private:
  std::atomic<bool> m_connected{true};
};

/// What one send call received.
struct SentItem {
  std::string Call;  // "Send", "SendAsync", "DefaultSend", "DefaultSendAsync", "SendList", "SendRequest"
  std::vector<uint8_t> Bytes;

  // Lets a test compare the whole list from Sent() with an expected one, order included.
  friend bool operator==(const SentItem&, const SentItem&) = default;
  // GoogleTest finds this by argument-dependent lookup and prints the bytes as text in failure
  // messages.
  friend void PrintTo(const SentItem& item, std::ostream* out) {
    *out << item.Call << " [" << std::string(item.Bytes.begin(), item.Bytes.end()) << "]";
  }
};

// Has to be owned by a shared_ptr before ConnectAsync or a send through RecordLater: both call
// shared_from_this, which throws std::bad_weak_ptr otherwise.
class FakeTcpClient : public ITcpClient, public std::enable_shared_from_this<FakeTcpClient> {
 public:
  using ITcpClient::Send;
  using ITcpClient::SendAsync;

  // What the test controls.
  std::exception_ptr ConnectFailure;
  // Null unless the test sets it, and MainSocket() then returns null too.
  std::shared_ptr<FakeSocket> Socket;
  std::chrono::steady_clock::time_point ReceivedAt{};
  std::chrono::steady_clock::time_point SentAt{};
  bool ThrowOnClose = false;
  std::shared_ptr<ILog> Log;

  // Returns a copy taken under the lock, so the test can inspect it while pool threads go on
  // recording.
  std::vector<SentItem> Sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
  }
  std::vector<std::string> Closes() const {
    std::lock_guard lock(m_mutex);
    return m_closes;
  }
  // Zero until the first Connect; a connect that fails still updates it.
  std::chrono::milliseconds LastTimeout() const {
    std::lock_guard lock(m_mutex);
    return m_lastTimeout;
  }

  // IClient
  RawBufferHook& OnHandleRawBuffer() override { return m_rawBuffer; }
  ReceivedDataHook& OnHandleReceivedData() override { return m_receivedData; }
  std::shared_ptr<ILog> Logger() const override { return Log; }
  Corvane::Protocol Protocol() const override { return m_protocol; }
  void SetProtocol(Corvane::Protocol protocol) override { m_protocol = std::move(protocol); }
  std::shared_ptr<IContainer> Container() const override {
    return m_config ? m_config->Container() : nullptr;
  }
  std::chrono::steady_clock::time_point LastReceivedTime() const override { return ReceivedAt; }
  std::chrono::steady_clock::time_point LastSendTime() const override { return SentAt; }
  // Goes offline without logging a close or raising the disconnect events.
  void Dispose() override { m_online.store(false); }

  // Senders
  bool CanSend() const override { return m_online.load(); }
  // Records even while offline; CanSend() reports the state but no send here checks it.
  void Send(std::span<const uint8_t> buffer) override { Record("Send", buffer); }
  Task<void> SendAsync(std::span<const uint8_t> buffer) override {
    // Copies the bytes before returning, because the caller's span may be gone by the time the
    // pool runs the task.
    return RecordLater("SendAsync", std::vector<uint8_t>(buffer.begin(), buffer.end()));
  }
  void DefaultSend(std::span<const uint8_t> buffer) override { Record("DefaultSend", buffer); }
  Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) override {
    return RecordLater("DefaultSendAsync", std::vector<uint8_t>(buffer.begin(), buffer.end()));
  }
  void Send(IRequestInfo& /*requestInfo*/) override { Record("SendRequest", {}); }
  Task<void> SendAsync(std::shared_ptr<IRequestInfo> /*requestInfo*/) override {
    // Uses the same name as the synchronous overload and no bytes, so the log cannot tell the two
    // apart.
    return RecordLater("SendRequest", {});
  }
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override {
    std::vector<uint8_t> joined;
    // Segment boundaries are lost: "ab" and "c" are recorded as one item, "abc".
    for (auto segment : transferBytes) joined.insert(joined.end(), segment.begin(), segment.end());
    Record("SendList", joined);
  }
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override {
    // Records on the caller's thread before returning, so the segments need not outlive the call.
    // The entry reads "SendList", as for the synchronous form.
    Send(transferBytes);
    return CompletedTask();
  }

  // IPluginObject
  std::shared_ptr<IPluginsManager> PluginsManager() const override {
    return m_config ? m_config->PluginsManager() : nullptr;
  }
  // False until Setup has supplied a configuration.
  bool UsePlugin() const override { return m_config && m_config->IsUsePlugin(); }

  // ITcpClientBase
  int32_t BufferLength() const override { return 1024; }
  bool CanSetDataHandlingAdapter() const override { return true; }
  std::shared_ptr<CorvaneConfig> Config() const override { return m_config; }
  std::shared_ptr<Corvane::DataHandlingAdapter> DataHandlingAdapter() const override { return nullptr; }
  DisconnectEvent& Disconnecting() override { return m_disconnecting; }
  DisconnectEvent& Disconnected() override { return m_disconnected; }
  std::string IP() const override { return "127.0.0.1"; }
  bool IsClient() const override { return true; }
  std::shared_ptr<ISocketHandle> MainSocket() const override { return Socket; }
  bool Online() const override { return m_online.load(); }
  int32_t Port() const override { return 7789; }
  Corvane::ReceiveType ReceiveType() const override { return Corvane::ReceiveType::Auto; }
  bool UseSsl() const override { return false; }
  // Goes through the overload below, so ThrowOnClose applies here as well and the fixed text
  // appears in Closes().
  void Close() override { Close("Close主动断开"); }
  void Close(const std::string& msg) override {
    // Thrown before the message is logged, so a failed close leaves no trace in Closes().
    if (ThrowOnClose) throw CorvaneException("close failed");
    std::lock_guard lock(m_mutex);
    m_closes.push_back(msg);
  }
  std::shared_ptr<Stream> GetStream() override { return nullptr; }
  void SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> /*adapter*/) override {}

  // ITcpClient
  ConnectedEvent& Connected() override { return m_connected; }
  ConnectingEvent& Connecting() override { return m_connecting; }
  std::optional<IPHost> RemoteIPHost() const override { return std::nullopt; }
  // Finishes at once: the timeout is only noted, and neither the connecting nor the connected
  // event is raised.
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override {
    {
      std::lock_guard lock(m_mutex);
      // Noted before the failure check, so a test can read the timeout of a failed attempt as
      // well.
      m_lastTimeout = timeout;
    }
    // The stored exception stays in place, so each further attempt fails until the test clears it.
    // The online state is left as it was.
    if (ConnectFailure) std::rethrow_exception(ConnectFailure);
    m_online.store(true);
    return *this;
  }
  Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override {
    auto self = shared_from_this();
    // The captured pointer keeps the client alive until the pool has run the connect, even if the
    // test drops its own.
    return RunOnPool([self, timeout] { self->Connect(timeout); });
  }
  ITcpClient& Setup(std::shared_ptr<CorvaneConfig> config) override {
    m_config = std::move(config);
    return *this;
  }
  ITcpClient& Setup(std::string_view ipHost) override {
    // Starts from a fresh configuration, so it replaces one given earlier instead of adding the
    // host to it.
    auto config = std::make_shared<CorvaneConfig>();
    config->SetValue(CorvaneConfigExtension::RemoteIPHostProperty(), IPHost(ipHost));
    return Setup(config);
  }

 private:
  void Record(std::string call, std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_sent.push_back({std::move(call), std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  Task<void> RecordLater(std::string call, std::vector<uint8_t> bytes) {
    // Keeps the client alive until the entry is written. Entries from several pending sends may
    // land in a different order from the calls, so a test that needs an order waits for each task.
    auto self = shared_from_this();
    return RunOnPool([self, call = std::move(call), bytes = std::move(bytes)] { self->Record(call, bytes); });
  }

  // Guards the sent items, the close messages and the last timeout; the online flag is atomic and
  // read without it.
  mutable std::mutex m_mutex;
  std::vector<SentItem> m_sent;
  std::vector<std::string> m_closes;
  std::chrono::milliseconds m_lastTimeout{0};
  std::atomic<bool> m_online{false};
  std::shared_ptr<CorvaneConfig> m_config;
  Corvane::Protocol m_protocol = Corvane::Protocol::TCP();
  RawBufferHook m_rawBuffer;
  ReceivedDataHook m_receivedData;
  DisconnectEvent m_disconnecting;
  DisconnectEvent m_disconnected;
  ConnectedEvent m_connected;
  ConnectingEvent m_connecting;
};

}  // namespace SocketTestSupport
