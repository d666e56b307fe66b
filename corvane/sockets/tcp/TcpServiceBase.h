#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/BaseSocket.h>
#include <corvane/sockets/interfaces/IIDSender.h>
#include <corvane/sockets/interfaces/ITcpService.h>
#include <corvane/sockets/tcp/SocketClient.h>

namespace Corvane {

class TlsContext;
struct ServiceSslOption;
namespace detail {
class SocketHandle;
class TcpListener;
}  // namespace detail

/// What every TCP service does, whatever its connection type: listens on the configured
/// "ListenIPHosts" (SO_REUSEADDR always, IPv6 listeners IPv6 only), accepts on the I/O loops and
/// sets each accepted socket up as a connection on a loop of its own, off the accept path. The
/// set-up runs the connecting step, then (with a TLS option) the server handshake bounded by
/// HandshakeTimeout, then registers the connection under its ID and runs the connected step. A
/// refused connection, a failed handshake (after OnAuthenticatingError) and a socket accepted
/// while Stop or Dispose runs are closed and never registered. Connections being set up count
/// toward MaxCount.
///
/// Ownership: create it with std::make_shared. The service owns its table and listeners; the
/// connections reach it weakly. Dropping the last handle closes the listeners.
/// Threads: Start, Stop, Dispose, Clear, sends and renames from any thread, also from handlers.
/// Stop returns once the listening ports are free; the connection events run on the connections'
/// loops.
class TcpServiceBase : public BaseSocket,
                       public virtual ITcpService,
                       public virtual IIDSender,
                       public virtual IPluginObject,
                       public std::enable_shared_from_this<TcpServiceBase> {
 public:
  using IIDSender::Send;
  using IIDSender::SendAsync;

  /// How long an accepted connection may take for its TLS handshake unless told otherwise.
  static constexpr std::chrono::milliseconds kDefaultHandshakeTimeout{5000};

  ~TcpServiceBase() override;

  std::shared_ptr<ILog> Logger() const override { return BaseSocket::Logger(); }

  std::chrono::milliseconds HandshakeTimeout() const {
    return std::chrono::milliseconds(m_handshakeTimeout.load());
  }
  /// Applies to handshakes that begin afterwards.
  void SetHandshakeTimeout(std::chrono::milliseconds timeout) { m_handshakeTimeout.store(timeout.count()); }

  // IService
  Corvane::ServerState ServerState() const override { return m_serverState.load(); }
  std::shared_ptr<CorvaneConfig> Config() const override;
  std::string ServerName() const override;
  /// Raises "OnLoadingConfig", runs LoadConfig, raises "OnLoadedConfig". What LoadConfig throws
  /// reaches the caller.
  IService& Setup(std::shared_ptr<CorvaneConfig> config) override;
  IService& Setup(int32_t port) override;
  /// Listens and raises "OnStarted"; nothing when already running. A failure closes whatever this
  /// start opened, leaves the state Exception, raises "OnStarted" with the failure and reaches the
  /// caller: ArgumentNullException "IPHosts为空，无法绑定", the system's bind or listen error, the
  /// TLS option's errors, and after Dispose InvalidOperationException "无法重新利用已释放对象"
  /// (the state stays Disposed). A start after a failed one listens afresh.
  IService& Start() override;
  /// Closes the listeners (the ports are free when it returns), disposes every connection and
  /// raises "OnStoped"; nothing after Dispose. A break that a peer began on a connection's loop
  /// finishes there, so its entry may stay a moment longer.
  IService& Stop() override;
  void Dispose() override { DisposableObject::Dispose(); }

  // IPluginObject
  std::shared_ptr<IContainer> Container() const override;
  std::shared_ptr<IPluginsManager> PluginsManager() const override;
  bool UsePlugin() const override { return m_usePlugin.load(); }

  // ITcpService
  size_t Count() const override { return m_socketClients.Count(); }
  std::string GetDefaultNewID() override;
  int32_t MaxCount() const override { return m_maxCount.load(); }
  std::vector<NetworkMonitor> Monitors() const override;
  SocketClientCollection& SocketClients() override { return m_socketClients; }
  const SocketClientCollection& SocketClients() const { return m_socketClients; }
  bool UseSsl() const override { return m_useSsl.load(); }
  void Clear() override;
  std::vector<std::string> GetIDs() const override { return m_socketClients.GetIDs(); }
  void ResetID(const std::string& oldID, const std::string& newID) override;
  bool SocketClientExist(const std::string& id) const override {
    return m_socketClients.SocketClientExist(id);
  }

  // IIDSender
  void Send(const std::string& id, std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(const std::string& id, std::span<const uint8_t> buffer) override;
  void Send(const std::string& id, IRequestInfo& requestInfo) override;
  Task<void> SendAsync(const std::string& id, std::shared_ptr<IRequestInfo> requestInfo) override;

 protected:
  TcpServiceBase() = default;

  /// A new connection object for an accepted socket; never null.
  virtual std::shared_ptr<SocketClient> CreateClient() = 0;
  /// Reads the configuration; overrides call it first. ArgumentNullException ("配置文件为空") for
  /// none, ArgumentException ("SslOption") for an option that is not a ServiceSslOption.
  virtual void LoadConfig(const std::shared_ptr<CorvaneConfig>& config);
  /// A TLS handshake of an accepted connection failed; the connection is closed afterwards.
  virtual void OnAuthenticatingError(const std::exception_ptr& /*error*/) {}
  /// Each listening socket's descriptor, just before it is bound.
  virtual void PreviewBind(int /*socketHandle*/) {}

  // The entry points through which a connection reports to its service.
  virtual void OnClientConnecting(SocketClient& client, OperationEventArgs& e) = 0;
  virtual void OnClientConnected(SocketClient& client, MsgEventArgs& e) = 0;
  virtual void OnClientDisconnecting(SocketClient& client, DisconnectEventArgs& e) = 0;
  virtual void OnClientDisconnected(SocketClient& client, DisconnectEventArgs& e) = 0;
  virtual void OnClientReceivedData(SocketClient& client, ByteBlock* byteBlock,
                                    IRequestInfo* requestInfo) = 0;

  void Dispose(bool disposing) override;

 private:
  friend class SocketClient;

  std::vector<NetworkMonitor> Listen(const std::vector<IPHost>& hosts);
  /// Stop and Dispose: the state, the listeners closed, every connection disposed, "OnStoped".
  /// False, doing nothing, once disposed.
  bool Shutdown(Corvane::ServerState state);
  /// Closes the listeners under the table's lock, so that no connection they accepted registers
  /// afterwards, and wakes the connections still in their set-up.
  void CloseListeners(const std::vector<NetworkMonitor>& monitors);
  void OnAccepted(const std::shared_ptr<detail::TcpListener>& listener,
                  std::shared_ptr<detail::SocketHandle> socket, const std::string& peer);
  void SetUpConnection(const detail::TcpListener& listener,
                       const std::shared_ptr<detail::SocketHandle>& socket, const std::string& peer,
                       const std::string& proposedId);
  /// The handshake step of the set-up; false when it failed (OnAuthenticatingError has seen why).
  bool Authenticate(SocketClient& client, const detail::TcpListener& listener);
  /// The set-up of `socket` no longer needs waking; with `cancelReservation`, its place is given up.
  void EndPending(const std::shared_ptr<detail::SocketHandle>& socket, bool cancelReservation);
  void RaiseState(bool started, Corvane::ServerState state, std::exception_ptr failure);
  void LogError(const char* text, std::exception_ptr error) const noexcept;

  SocketClientCollection m_socketClients;
  mutable std::mutex m_mutex;  // the fields below up to m_nextId; held only for short steps
  std::shared_ptr<CorvaneConfig> m_config;
  std::shared_ptr<const ServiceSslOption> m_sslOption;
  std::shared_ptr<const TlsContext> m_tlsContext;
  std::vector<NetworkMonitor> m_monitors;
  std::function<std::string()> m_getDefaultNewID;
  std::unordered_set<std::shared_ptr<detail::SocketHandle>> m_pending;  // sockets in their set-up, for Stop
  int32_t m_backlog = 100;
  std::optional<int32_t> m_kernelBufferLength;  // none: the kernel sizes the sockets' buffers
  std::atomic<int64_t> m_nextId{0};
  std::atomic<int32_t> m_maxCount{10000};
  std::atomic<Corvane::ServerState> m_serverState{Corvane::ServerState::None};
  std::atomic<bool> m_usePlugin{false};
  std::atomic<bool> m_useSsl{false};
  std::atomic<Corvane::ReceiveType> m_receiveType{Corvane::ReceiveType::Auto};
  std::atomic<bool> m_noDelay{false};
  std::atomic<int64_t> m_handshakeTimeout{kDefaultHandshakeTimeout.count()};
  std::mutex m_lifeMutex;  // serialises the state changes of Start, Stop and Dispose
};

}  // namespace Corvane
