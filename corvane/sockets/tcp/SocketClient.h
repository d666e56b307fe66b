#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <corvane/sockets/interfaces/ISocketClient.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

class TcpServiceBase;
class TlsContext;
namespace detail {
class SocketHandle;
}

/// The service side of one accepted TCP connection. Its service creates it for an accepted
/// socket and runs its set-up: initialise, the connecting step (plugins and handlers may refuse
/// it or choose its ID), the TLS handshake when the service has TLS, registration under its ID,
/// the connected step (online, then "OnConnected" and the service's Connected), then receiving.
/// It breaks out once (peer close "远程主机主动断开连接", or "远程终端主动关闭" over TLS; an
/// error; Close "主动调用Close"; Dispose "Dispose主动断开"), leaves the table, raises its
/// disconnected step and is disposed for good.
///
/// Ownership: the service's table holds it; it reaches its service weakly. A handler may close,
/// dispose or drop its own connection.
/// Threads: events of one connection run on its I/O loop (or on the thread that closes it); the
/// disconnected step runs under SyncRoot. Sends and Close from any thread.
class SocketClient : public TcpConnectionBase, public virtual ISocketClient {
 public:
  using ISocketClient::Send;
  using ISocketClient::SendAsync;
  using TcpConnectionBase::Close;
  using TcpConnectionBase::Dispose;
  using TcpConnectionBase::Send;
  using TcpConnectionBase::SendAsync;

  SocketClient() = default;

  bool IsClient() const override { return false; }
  void Close() override { Close("主动调用Close"); }

  // ISocketClient
  std::string ID() const override;
  /// DirectResetID by default; transports that agree an ID with their peer first replace it.
  void ResetID(const std::string& newId) override;
  std::shared_ptr<ITcpService> Service() const override;
  std::string ServiceIP() const override;
  int32_t ServicePort() const override;

  /// Nothing once disposed (a late reply to a connection that is gone is dropped quietly); else
  /// through the adapter as TcpConnectionBase::Send. The Async twins give a completed task then.
  void Send(std::span<const uint8_t> buffer) override;
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override;
  Task<void> SendAsync(std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override;

  // IIDSender: the service's sends by ID.
  void Send(const std::string& id, std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(const std::string& id, std::span<const uint8_t> buffer) override;
  void Send(const std::string& id, IRequestInfo& requestInfo) override;
  Task<void> SendAsync(const std::string& id, std::shared_ptr<IRequestInfo> requestInfo) override;

 protected:
  /// The service's Connecting hook by default.
  virtual void OnConnecting(OperationEventArgs& e);
  /// The service's Connected hook by default.
  virtual void OnConnected(MsgEventArgs& e);
  /// After the socket is attached, before the connecting step; nothing by default.
  virtual void OnInitialized() {}
  /// Once registered and online, before the "OnConnected" plugins; no plugin can skip it. For
  /// transports that set up their own state with the connection's ID.
  virtual void OnConnectedCore() {}

  /// Renames the connection in its service's table in one step, then raises "OnIDChanged".
  /// ArgumentException "“newId”不能为 null 或空。", ClientNotFindException when not registered,
  /// CorvaneException "ID重复" when the ID is taken (the old one stays).
  void DirectResetID(const std::string& newId);

  void RunDisconnecting(DisconnectEventArgs& e) override;
  void RunDisconnected(DisconnectEventArgs& e) override;
  void ReportReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
  void DetachFromOwner() override;
  void AfterBreak() override;
  bool OwnsConfig() const override { return false; }
  void Dispose(bool disposing) override;

 private:
  friend class TcpServiceBase;

  struct Settings {
    std::weak_ptr<TcpServiceBase> Service;
    std::shared_ptr<CorvaneConfig> Config;
    std::shared_ptr<ILog> Logger;
    bool UsePlugin = false;
    Corvane::ReceiveType ReceiveType = Corvane::ReceiveType::Auto;
    int32_t BufferLength = 0;
  };

  // The set-up steps, in the order the service runs them.
  void Configure(const Settings& settings);
  void AttachSocket(const std::shared_ptr<detail::SocketHandle>& socket, const std::string& peer);
  void Initialize();
  void RunConnecting(OperationEventArgs& e);
  /// The server handshake, bounded by `deadline`; throws its failure.
  void Authenticate(std::shared_ptr<const TlsContext> context,
                    std::chrono::steady_clock::time_point deadline);
  void SetID(std::string id);
  /// Online, then the connected plugins and hooks; what the hooks throw reaches the caller. False,
  /// and no connected step, when the connection was disposed meanwhile.
  bool RunConnected(MsgEventArgs& e);
  void StartReceiving();
  /// Ends a connection that never registered: closes the socket and disposes it without events.
  void Abandon() noexcept;
  /// The normal break-out of a registered connection, for a failure of its set-up.
  void BreakOutForSetupFailure(const std::string& message);
  std::shared_ptr<TcpServiceBase> Owner() const;
  std::shared_ptr<detail::TcpConnection> SetupConnection() const;

  mutable std::mutex m_idMutex;
  std::string m_id;
  std::weak_ptr<TcpServiceBase> m_service;
  std::string m_serviceIP;
  int32_t m_servicePort = -1;
  std::shared_ptr<detail::TcpConnection> m_setupConnection;  // until it goes online
  std::atomic<bool> m_settingUp{false};                      // from AttachSocket to going online
};

}  // namespace Corvane
