#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/rpc/transport/CorvaneRpcParser.h>
#include <corvane/rpc/transport/RpcActorForwarder.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class ByteBlock;
template <class TClient>
class ClientActorCallbacks;
class CorvaneConfig;
class FileOperationEventArgs;
class FileTransferStatusEventArgs;
class ITcpClientBase;
class PackageRouterEventArgs;
class StreamOperationEventArgs;
class StreamStatusEventArgs;
class VerifyOptionEventArgs;

namespace detail {
class RpcWebSocket;
}

/// A CorvaneRpc client that carries the protocol in WebSocket messages: each frame of its actor is
/// one binary message (the protocol number and the payload as two fragments), and each received
/// message, joined from its fragments, is one frame body. It connects to a ws or wss URL (wss with
/// verified TLS) and then works like the other CorvaneRpc clients, with the same RPC operations.
/// The service side is not part of the framework.
///
///   auto client = std::make_shared<WSCorvaneRpcClient>();
///   client->Setup("ws://127.0.0.1:8080/rpc");
///   client->Connect(std::chrono::seconds(5));
///
/// Its WebSocket answers pings with their payload and echoes a close, as a browser's does. Each
/// connect that finds no open WebSocket makes a new one; the actor stays for the client's life.
/// A WebSocket ends once, through one break-out that closes the actor and raises Disconnected; a
/// late failure of an older WebSocket touches nothing. A failed send breaks out too.
///
/// Events: the actor's go to the RPC plugins of the configuration (when it enables plugins), then
/// to the hooks below, as on the TCP client. The WebSocket's TCP events ("OnConnecting",
/// "OnConnected", "OnDisconnecting", "OnDisconnected") go to the plugins too, with that
/// connection as sender (WSCorvaneRpcClientOf gives its client); Disconnected is raised when no
/// plugin handled "OnDisconnected". A peer's close frame and the end of the stream are reported as
/// "远程终端主动关闭", not manual; Close as "调用Close", manual.
///
/// Ownership: create it with std::make_shared. Threads: any thread may call; Connect calls one at
/// a time. Received frames are handed to the actor on the WebSocket's receive path.
class WSCorvaneRpcClient : public DisposableObject,
                           public RpcActorForwarder,
                           public CorvaneRpcParser,
                           public virtual IPluginObject,
                           public std::enable_shared_from_this<WSCorvaneRpcClient> {
 public:
  using DisconnectedEvent = Event<void(WSCorvaneRpcClient& client, DisconnectEventArgs& e)>;
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};

  WSCorvaneRpcClient();
  ~WSCorvaneRpcClient() override;

  /// A new configuration whose RemoteIPHost is `ipHost`.
  WSCorvaneRpcClient& Setup(std::string_view ipHost);
  /// ArgumentNullException "配置文件为空" without a configuration.
  WSCorvaneRpcClient& Setup(const std::shared_ptr<CorvaneConfig>& config);

  /// Opens the WebSocket unless one is open (the timeout bounds its connect and its upgrade), then
  /// handshakes unless handshaked. "RemoteIPHost必须为Uri格式。" for an address that is no URL;
  /// the WebSocket's and the actor's failures pass on; NotConnectedException when the handshake
  /// wait was cut short.
  void Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout);
  Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout);
  /// Breaks out with "调用Close" (manual) while a WebSocket is open; else nothing.
  void Close(const std::string& msg);

  /// A WebSocket is open.
  bool CanSend() const;
  std::optional<std::string> ID() const;
  std::shared_ptr<CorvaneConfig> Config() const;
  std::optional<IPHost> RemoteIPHost() const;
  std::chrono::steady_clock::time_point LastActiveTime() const;
  DisconnectedEvent& Disconnected() { return m_disconnected; }

  std::shared_ptr<Corvane::RpcActor> RpcActor() const override { return m_rpcActor; }
  std::shared_ptr<ILog> Logger() const override;
  std::shared_ptr<IContainer> Container() const override;
  std::shared_ptr<IPluginsManager> PluginsManager() const override;
  bool UsePlugin() const override;
  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  virtual void LoadConfig(const std::shared_ptr<CorvaneConfig>& config);
  virtual void OnDisconnected(DisconnectEventArgs& e);
  virtual void OnHandshaked(VerifyOptionEventArgs& /*e*/) {}
  virtual void OnReceived(int16_t /*protocol*/, ByteBlock& /*byteBlock*/) {}
  virtual void OnRouting(PackageRouterEventArgs& /*e*/) {}
  virtual void OnFileTransfering(FileOperationEventArgs& /*e*/) {}
  virtual void OnFileTransfered(FileTransferStatusEventArgs& /*e*/) {}
  virtual void OnStreamTransfering(StreamOperationEventArgs& /*e*/) {}
  virtual void OnStreamTransfered(StreamStatusEventArgs& /*e*/) {}
  void Dispose(bool disposing) override;

 private:
  friend class ClientActorCallbacks<WSCorvaneRpcClient>;
  friend class detail::RpcWebSocket;
  void WireActor();
  void SendFrame(const std::array<std::span<const uint8_t>, 2>& segments);
  void HandleMessage(const detail::RpcWebSocket& socket, std::span<const uint8_t> message);
  bool IsCurrent(const detail::RpcWebSocket& socket) const;
  /// Closes the actor for a break of the current WebSocket, before any plugin hears of it.
  void BreakOut(const detail::RpcWebSocket& socket, const DisconnectEventArgs& e);
  void ReportDisconnected(detail::RpcWebSocket& socket, DisconnectEventArgs& e);
  /// True when a plugin handled the event; false without plugins.
  template <class Handler, class Twin, class Args>
  bool RaiseOnPlugins(ITcpClientBase& connection, Handler handler, Twin twin, Args& e) {
    if (!UsePlugin()) return false;
    auto manager = PluginsManager();
    return manager && manager->Raise(handler, twin, connection, e);
  }
  std::shared_ptr<detail::RpcWebSocket> CurrentSocket() const;
  void Touch();
  void ReleaseAll() noexcept;

  const std::shared_ptr<Corvane::RpcActor> m_rpcActor;
  mutable std::mutex m_mutex;
  std::shared_ptr<CorvaneConfig> m_config;         // under m_mutex
  std::shared_ptr<detail::RpcWebSocket> m_socket;  // under m_mutex
  std::atomic<int64_t> m_lastActive{0};
  DisconnectedEvent m_disconnected;
};

/// The client whose WebSocket `connection` is (the sender of its TCP plugin events), or null.
std::shared_ptr<WSCorvaneRpcClient> WSCorvaneRpcClientOf(const ITcpClientBase& connection);

}  // namespace Corvane
