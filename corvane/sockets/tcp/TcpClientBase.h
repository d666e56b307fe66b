#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

struct ClientSslOption;

/// The connecting end of a TCP connection: connects with a time-out (optionally over TLS), receives
/// on an I/O loop through the data-handling adapter, frames sends through the adapter and breaks
/// on error or request. It never reconnects by itself.
///
/// Ownership: create it with std::make_shared; the receive path reaches it weakly, so a handler may
/// close, dispose or drop it. Dispose explicitly; the destructor only shuts the socket down.
/// Threads: any thread may send (frames never interleave) or close. Connect and the break hold
/// SyncRoot and run the connecting, connected and disconnected steps under it; receiving and
/// sending never take it. The receive path runs one buffer at a time on the connection's loop.
class TcpClientBase : public TcpConnectionBase, public virtual ITcpClient {
 public:
  // The connection's sends, which cover every overload of the interface; naming the interface's
  // as well would make each call ambiguous.
  using TcpConnectionBase::Send;
  using TcpConnectionBase::SendAsync;

  static constexpr const char* kRefusedText =
      "异步已完成，但是socket并未在连接状态，可能发生了绑定端口占用的错误。";

  TcpClientBase() = default;

  bool IsClient() const override { return true; }
  void Close() override { TcpConnectionBase::Close("Close主动断开"); }
  using TcpConnectionBase::Close;

  // ITcpClient
  ConnectedEvent& Connected() override { return m_connected; }
  ConnectingEvent& Connecting() override { return m_connecting; }
  std::optional<IPHost> RemoteIPHost() const override;
  /// Bounded by `timeout` for every value, the TLS handshake included. Goes online only after the
  /// handshake; a failure leaves the client offline, raises neither Connected nor Disconnected and
  /// throws: TimeoutException "操作超时", the system's error for a refusal at the default
  /// time-out and kRefusedText at any other, AuthenticationException for TLS. ObjectDisposedException
  /// after Dispose, also for a connect that Dispose cut short.
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  ITcpClient& Setup(std::shared_ptr<CorvaneConfig> config) override;
  ITcpClient& Setup(std::string_view ipHost) override;

 protected:
  virtual void OnConnected(MsgEventArgs& e);
  virtual void OnConnecting(ConnectingEventArgs& e);
  /// Run before the "OnConnecting" plugins and after going online, before "OnConnected"; no plugin
  /// can skip them. For transports that set up their own state with the connection.
  virtual void OnConnectingCore(ConnectingEventArgs& /*e*/) {}
  virtual void OnConnectedCore() {}
  /// Reads the configuration; overrides call it first. ArgumentNullException ("配置文件为空") for
  /// none, ArgumentException ("SslOption") for a service's TLS option.
  virtual void LoadConfig(const std::shared_ptr<CorvaneConfig>& config);

  /// Connect to `endPoint` in place of "RemoteIPHost", with the TLS handshake only when `withTls`;
  /// the rest as Connect, which is this step for the configured host with UseSsl. For a transport
  /// that reaches its target through a proxy: connect to the proxy, open the tunnel, then StartTls.
  /// Does nothing when already connected.
  void ConnectEndPoint(const IPEndPoint& endPoint, std::chrono::milliseconds timeout, bool withTls);
  /// Runs the TLS client handshake on the online connection, bounded by `timeout`, with the
  /// configuration's client option and "RemoteIPHost" as the name to verify. Receiving pauses
  /// meanwhile, so the handshake's bytes are not read as plain data, and then goes on over TLS;
  /// sends wait for the end of the handshake (under ReceiveType None, the owner must not read the
  /// stream meanwhile). A failed handshake breaks the connection with its message (not manual) and
  /// throws. NotConnectedException when offline, ArgumentException
  /// ("SslOption") without a client option, InvalidOperationException when TLS runs already.
  void StartTls(std::chrono::milliseconds timeout = kDefaultConnectTimeout);

 private:
  /// The configured target; throws what Connect throws before it connects.
  IPEndPoint TargetEndPoint() const;
  std::shared_ptr<const ClientSslOption> ClientOption() const;
  /// A socket connected to `endPoint` before `deadline`, not yet online.
  std::shared_ptr<detail::TcpConnection> OpenConnection(const IPEndPoint& endPoint,
                                                        Clock::time_point deadline, bool systemErrorText);
  void Handshake(detail::TcpConnection& connection, const ClientSslOption& option,
                 Clock::time_point deadline);
  void RunConnecting(ConnectingEventArgs& e);
  void RunConnected();

  mutable std::mutex m_hostMutex;
  std::optional<IPHost> m_remoteIPHost;
  ConnectedEvent m_connected;
  ConnectingEvent m_connecting;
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
