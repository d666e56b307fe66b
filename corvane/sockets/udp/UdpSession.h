#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <corvane/sockets/BaseSocket.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/adapters/IUdpAdapterOwner.h>
#include <corvane/sockets/adapters/UdpDataHandlingAdapter.h>
#include <corvane/sockets/config/Protocol.h>
#include <corvane/sockets/interfaces/IUdpSession.h>
#include <corvane/sockets/plugins/EventHandlers.h>

namespace Corvane {

namespace detail {
class UdpChannel;
}

/// The socket a UDP session sends from: the "BindIPHost" it was bound to (none for the unbound
/// socket a session starts with) and its local endpoint (port 0 until an unbound socket first
/// sends; the port the system chose for a bound port 0).
struct UdpMonitor {
  std::optional<Corvane::IPHost> IPHost;
  IPEndPoint EndPoint;
};

/// One UDP socket with a data-handling adapter in both directions. Bound when the configuration
/// names "BindIPHost" (then it receives on an I/O loop); otherwise it only sends, from an unbound
/// IPv4 socket that has no broadcast permission. Received datagrams go through the adapter to the
/// OnHandleReceivedData hook, the IUdpSessionPlugin plugins and HandleReceivedData, on a loop
/// thread, possibly several at once. Sends run on the caller's thread, one datagram per send-to.
///
/// Life as a service: Start, Stop and Dispose may be called from any thread, Stop also from inside
/// a receive handler. Once Stop or Dispose returns the port is free and no receive handler runs
/// any more (except the one that called it). Disposed is final.
///
/// Ownership: create it with std::make_shared (the adapter points back at it weakly). Dispose
/// explicitly; the destructor only releases the socket.
class UdpSessionBase : public BaseSocket,
                       public virtual IUdpSession,
                       public virtual IUdpAdapterOwner,
                       public std::enable_shared_from_this<UdpSessionBase> {
 public:
  UdpSessionBase();
  ~UdpSessionBase() override;

  using IUdpSession::DefaultSend;
  using IUdpSession::DefaultSendAsync;
  using IUdpSession::Send;
  using IUdpSession::SendAsync;

  // IClient
  RawBufferHook& OnHandleRawBuffer() override { return m_onHandleRawBuffer; }
  ReceivedDataHook& OnHandleReceivedData() override { return m_onHandleReceivedData; }
  std::shared_ptr<ILog> Logger() const override { return BaseSocket::Logger(); }
  Corvane::Protocol Protocol() const override;
  void SetProtocol(Corvane::Protocol protocol) override;
  std::shared_ptr<IContainer> Container() const override;
  std::chrono::steady_clock::time_point LastReceivedTime() const override {
    return m_lastReceivedTime.load();
  }
  std::chrono::steady_clock::time_point LastSendTime() const override { return m_lastSendTime.load(); }
  void Dispose() override { DisposableObject::Dispose(); }

  // IPluginObject
  std::shared_ptr<IPluginsManager> PluginsManager() const override;
  bool UsePlugin() const override { return m_usePlugin.load(); }

  // IUdpSession
  bool CanSend() const override { return ServerState() == Corvane::ServerState::Running; }
  Corvane::ServerState ServerState() const override { return m_serverState.load(); }
  std::shared_ptr<CorvaneConfig> Config() const override;
  std::string ServerName() const override;
  std::optional<IPHost> RemoteIPHost() const override;
  /// The current socket; none after Stop or Dispose, until a Start opens one.
  std::optional<UdpMonitor> Monitor() const;

  /// Raises "OnLoadingConfig", runs LoadConfig, raises "OnLoadedConfig"; what LoadConfig throws
  /// reaches the caller.
  IUdpSession& Setup(std::shared_ptr<CorvaneConfig> config) override;
  IUdpSession& Setup(int32_t port) override;
  /// Nothing when Running. Otherwise binds "BindIPHost" when set, goes Running before the first
  /// datagram is handled and raises "OnStarted". A failure leaves the state Exception (Disposed
  /// stays Disposed), raises "OnStarted" with it and reaches the caller: the system's bind error,
  /// NotSupportedException "UDP中只支持Auto模式" (the socket stays bound until Stop), and after
  /// Dispose InvalidOperationException "无法重新利用已释放对象". A start after a failed one
  /// releases what that one left and begins as from None.
  IUdpSession& Start() override;
  /// Closes the socket, waits for a receive handler still running elsewhere, and raises
  /// "OnStoped"; nothing after Dispose.
  IUdpSession& Stop() override;

  /// Joins or leaves a multicast group on the current socket. ArgumentNullException
  /// ("multicastAddr") for an empty address, ObjectDisposedException on a disposed session,
  /// InvalidOperationException without a socket, CorvaneException with the system's text.
  void JoinMulticastGroup(const std::string& multicastAddr) { ChangeMembership(multicastAddr, true); }
  void DropMulticastGroup(const std::string& multicastAddr) { ChangeMembership(multicastAddr, false); }

  virtual bool CanSetDataHandlingAdapter() const { return true; }
  std::shared_ptr<UdpDataHandlingAdapter> DataHandlingAdapter() const;
  /// Installs `adapter` for good: InvalidOperationException when this class forbids it or the
  /// adapter already has an owner, ArgumentNullException("adapter") for null.
  virtual void SetDataHandlingAdapter(std::shared_ptr<UdpDataHandlingAdapter> adapter);

  /// To RemoteIPHost; InvalidOperationException "默认终结点为空" without one.
  void Send(std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(std::span<const uint8_t> buffer) override;
  void Send(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) override;
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override;
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override;
  /// NotSupportedException "该适配器不支持拼接发送" when the adapter cannot join segments.
  void Send(const IPEndPoint& endPoint, std::span<const std::span<const uint8_t>> transferBytes) override;
  /// Nothing on a disposed session; NotSupportedException "当前适配器不支持对象发送。" when the
  /// adapter cannot send objects.
  void Send(IRequestInfo& requestInfo) override;
  Task<void> SendAsync(std::shared_ptr<IRequestInfo> requestInfo) override;
  void DefaultSend(std::span<const uint8_t> buffer) override;
  Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) override;
  /// Nothing unless Running (LastSendTime still moves). A Running session whose socket was closed
  /// by Stop (restarted without "BindIPHost") throws InvalidOperationException; a failed send-to
  /// throws SocketException-like CorvaneException with the system's text.
  void DefaultSend(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) override;
  Task<void> DefaultSendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) override;

 protected:
  /// Each message the adapter delivers, after hooks and plugins; does nothing here.
  virtual void HandleReceivedData(const IPEndPoint& remoteEndPoint, ByteBlock* byteBlock,
                                  IRequestInfo* requestInfo);
  /// False cancels a raw send.
  virtual bool HandleSendingData(const IPEndPoint& endPoint, std::span<const uint8_t> buffer);
  virtual void LoadConfig(const std::shared_ptr<CorvaneConfig>& config);
  /// The new socket's descriptor, just before it is bound.
  virtual void PreviewBind(int socketHandle);
  void Dispose(bool disposing) override;

 private:
  friend class detail::UdpChannel;

  void OpenBound(const IPHost& host);
  void SwapChannel(std::shared_ptr<detail::UdpChannel> channel);
  void ChangeMembership(const std::string& multicastAddr, bool join);
  std::shared_ptr<detail::UdpChannel> RequireChannel() const;
  /// Takes the socket out of use; the caller then closes it with CloseReleased.
  void ReleaseChannel();
  /// Closes the released sockets and waits for their handlers, outside the life lock (a handler
  /// may be calling Stop).
  void CloseReleased();
  void RaiseState(Corvane::ServerState state, std::exception_ptr failure, bool started);
  /// One received datagram (the receive step): hooks, then the adapter.
  void HandleBuffer(const UdpEndPoint& endPoint, ByteBlock& block);
  /// One message out of the adapter.
  void PrivateHandleReceivedData(const UdpDataHandlingAdapter::EndPoint& remote, ByteBlock* block,
                                 IRequestInfo* request);
  void LogError(const std::string& message, std::exception_ptr failure = nullptr) const;
  std::shared_ptr<detail::UdpChannel> Channel() const;
  IPEndPoint DefaultEndPoint() const;

  mutable std::mutex m_mutex;  // guards the pointers below
  std::shared_ptr<CorvaneConfig> m_config;
  std::shared_ptr<UdpDataHandlingAdapter> m_adapter;
  std::shared_ptr<detail::UdpChannel> m_channel;
  std::vector<std::shared_ptr<detail::UdpChannel>> m_draining;  // closed, a handler may still run
  std::optional<IPHost> m_remoteIPHost;
  Corvane::Protocol m_protocol;
  std::atomic<Corvane::ServerState> m_serverState{Corvane::ServerState::None};
  std::atomic<bool> m_usePlugin{false};
  std::atomic<std::chrono::steady_clock::time_point> m_lastReceivedTime{};
  std::atomic<std::chrono::steady_clock::time_point> m_lastSendTime{};
  RawBufferHook m_onHandleRawBuffer;
  ReceivedDataHook m_onHandleReceivedData;
  std::mutex m_lifeMutex;  // serialises the state changes of Start, Stop and Dispose
};

/// The session with a Received event, raised for each message when a handler is attached.
class UdpSession : public UdpSessionBase {
 public:
  Event<void(const IPEndPoint&, ByteBlock*, IRequestInfo*)>& Received() { return m_received; }

 protected:
  void HandleReceivedData(const IPEndPoint& remoteEndPoint, ByteBlock* byteBlock,
                          IRequestInfo* requestInfo) override {
    m_received.Invoke(remoteEndPoint, byteBlock, requestInfo);
  }

 private:
  Event<void(const IPEndPoint&, ByteBlock*, IRequestInfo*)> m_received;
};

}  // namespace Corvane
