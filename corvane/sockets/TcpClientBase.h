#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <corvane/sockets/BaseSocket.h>
#include <corvane/sockets/interfaces/ITcpClient.h>

namespace Corvane {

class DelaySender;
struct ClientSslOption;
namespace detail {
class TcpConnection;
}

/// The connecting end of a TCP connection: connects with a time-out (optionally over TLS), receives
/// on an I/O loop through the data-handling adapter, frames sends through the adapter and breaks
/// on error or request. It never reconnects by itself.
///
/// Ownership: create it with std::make_shared; the receive path reaches it weakly, so a handler may
/// close, dispose or drop it. Dispose explicitly; the destructor only shuts the socket down.
/// Threads: any thread may send (frames never interleave) or close. Connect and the break hold
/// SyncRoot and run the connecting, connected and disconnected steps under it; receiving and
/// sending never take it. The receive path runs one buffer at a time on the connection's loop.
class TcpClientBase : public BaseSocket,
                      public virtual ITcpClient,
                      public std::enable_shared_from_this<TcpClientBase> {
 public:
  using ITcpClient::Send;
  using ITcpClient::SendAsync;

  /// Sends of at least this many bytes bypass the delay sender's queue.
  static constexpr size_t kBigDataBoundary = 65536;
  static constexpr const char* kRefusedText =
      "异步已完成，但是socket并未在连接状态，可能发生了绑定端口占用的错误。";

  TcpClientBase();
  ~TcpClientBase() override;

  // IClient
  RawBufferHook& OnHandleRawBuffer() override { return m_rawBufferHook; }
  ReceivedDataHook& OnHandleReceivedData() override { return m_receivedDataHook; }
  std::shared_ptr<ILog> Logger() const override { return BaseSocket::Logger(); }
  Corvane::Protocol Protocol() const override;
  void SetProtocol(Corvane::Protocol protocol) override;
  std::shared_ptr<IContainer> Container() const override;
  std::chrono::steady_clock::time_point LastReceivedTime() const override { return Load(m_lastReceived); }
  std::chrono::steady_clock::time_point LastSendTime() const override { return Load(m_lastSent); }
  void Dispose() override { DisposableObject::Dispose(); }

  // Senders
  bool CanSend() const override { return m_canSend.load(); }
  void Send(std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(std::span<const uint8_t> buffer) override;
  void DefaultSend(std::span<const uint8_t> buffer) override;
  Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) override;
  /// Does nothing on a disposed client.
  void Send(IRequestInfo& requestInfo) override;
  Task<void> SendAsync(std::shared_ptr<IRequestInfo> requestInfo) override;
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override;
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override;

  // IPluginObject
  std::shared_ptr<IPluginsManager> PluginsManager() const override;
  bool UsePlugin() const override { return m_usePlugin.load(); }

  // ITcpClientBase
  int32_t BufferLength() const override { return BaseSocket::BufferLength(); }
  bool CanSetDataHandlingAdapter() const override { return true; }
  std::shared_ptr<CorvaneConfig> Config() const override;
  std::shared_ptr<Corvane::DataHandlingAdapter> DataHandlingAdapter() const override;
  DisconnectEvent& Disconnecting() override { return m_disconnecting; }
  DisconnectEvent& Disconnected() override { return m_disconnected; }
  std::string IP() const override;
  bool IsClient() const override { return true; }
  std::shared_ptr<ISocketHandle> MainSocket() const override;
  bool Online() const override { return CanSend(); }
  int32_t Port() const override;
  Corvane::ReceiveType ReceiveType() const override { return m_receiveType.load(); }
  bool UseSsl() const override { return m_useSsl.load(); }
  void Close() override { Close("Close主动断开"); }
  void Close(const std::string& msg) override;
  /// Not available yet: NotSupportedException.
  std::shared_ptr<Stream> GetStream() override;
  void SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) override;

  // ITcpClient
  ConnectedEvent& Connected() override { return m_connected; }
  ConnectingEvent& Connecting() override { return m_connecting; }
  std::optional<IPHost> RemoteIPHost() const override;
  /// Bounded by `timeout` for every value, the TLS handshake included. Goes online only after the
  /// handshake; a failure leaves the client offline, raises neither Connected nor Disconnected and
  /// throws: TimeoutException "操作超时", the system's error for a refusal at the default
  /// time-out and kRefusedText at any other, AuthenticationException for TLS. ObjectDisposedException
  /// after Dispose.
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  ITcpClient& Setup(std::shared_ptr<CorvaneConfig> config) override;
  ITcpClient& Setup(std::string_view ipHost) override;

 protected:
  using Clock = std::chrono::steady_clock;

  virtual void OnConnected(MsgEventArgs& e);
  virtual void OnConnecting(ConnectingEventArgs& e);
  virtual void OnDisconnected(DisconnectEventArgs& e);
  virtual void OnDisconnecting(DisconnectEventArgs& e);
  /// Each message from the adapter; empty here. Its failures go back to the adapter, which logs them.
  virtual void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo);
  /// True when the raw send may go out; raises "OnSendingData" when plugins are in use.
  virtual bool HandleSendingData(std::span<const uint8_t> buffer);
  /// Reads the configuration; overrides call it first. ArgumentNullException ("配置文件为空") for
  /// none, ArgumentException ("SslOption") for a service's TLS option.
  virtual void LoadConfig(const std::shared_ptr<CorvaneConfig>& config);
  virtual void OnDelaySenderError(std::exception_ptr error);
  /// Installs the adapter: limits from the configuration, callbacks, OnLoaded.
  void SetAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter);
  void Dispose(bool disposing) override;

  /// Connecting step 1: a socket connected to `endPoint` before `deadline`, not yet online.
  std::shared_ptr<detail::TcpConnection> ConnectEndPoint(const IPEndPoint& endPoint,
                                                         Clock::time_point deadline, bool systemErrorText);
  /// Connecting step 2: the TLS client handshake on a connection that is not online yet.
  void StartTls(detail::TcpConnection& connection, const ClientSslOption& option, Clock::time_point deadline);

 private:
  static Clock::time_point Load(const std::atomic<Clock::rep>& time) {
    return Clock::time_point(Clock::duration(time.load(std::memory_order_relaxed)));
  }
  static void Touch(std::atomic<Clock::rep>& time) {
    time.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }
  template <class Fn>
  void Guarded(const char* text, Fn&& fn) noexcept;
  void RunConnecting(ConnectingEventArgs& e);
  void GoOnline(std::shared_ptr<detail::TcpConnection> connection);
  void HandleRaw(ByteBlock& block);
  void HandlePacket(ByteBlock* block, IRequestInfo* request);
  void RunDisconnecting(DisconnectEventArgs& e);
  /// The break of `connection`, told by the one call that ended it; nothing for an old connection.
  void BreakOut(detail::TcpConnection& connection, const std::string& message, bool manual);
  std::shared_ptr<detail::TcpConnection> CurrentConnection() const;
  std::shared_ptr<Corvane::DataHandlingAdapter> RequireAdapter() const;
  void ReadEndPoint(int fd);

  mutable std::mutex m_mutex;  // the shared_ptr and text fields below
  std::shared_ptr<CorvaneConfig> m_config;
  std::shared_ptr<Corvane::DataHandlingAdapter> m_adapter;
  std::shared_ptr<detail::TcpConnection> m_connection;
  std::shared_ptr<ISocketHandle> m_mainSocket;
  std::shared_ptr<DelaySender> m_delaySender;
  std::optional<IPHost> m_remoteIPHost;
  Corvane::Protocol m_protocol;
  std::string m_ip;
  int32_t m_port = -1;

  std::atomic<bool> m_canSend{false};
  std::atomic<bool> m_useSsl{false};
  std::atomic<bool> m_usePlugin{false};
  std::atomic<Corvane::ReceiveType> m_receiveType{Corvane::ReceiveType::Auto};
  std::atomic<Clock::rep> m_lastReceived{0};
  std::atomic<Clock::rep> m_lastSent{0};

  RawBufferHook m_rawBufferHook;
  ReceivedDataHook m_receivedDataHook;
  ConnectedEvent m_connected;
  ConnectingEvent m_connecting;
  DisconnectEvent m_disconnecting;
  DisconnectEvent m_disconnected;
};

/// The plain TCP client: raises Received for every message.
class TcpClient : public TcpClientBase {
 public:
  using ReceivedEvent = Event<void(TcpClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo)>;
  ReceivedEvent& Received() { return m_received; }

 protected:
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override {
    if (!m_received.Empty()) m_received.Invoke(*this, byteBlock, requestInfo);
  }

 private:
  ReceivedEvent m_received;
};

}  // namespace Corvane
