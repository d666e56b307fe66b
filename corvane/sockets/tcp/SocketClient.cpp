#include <corvane/sockets/tcp/SocketClient.h>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>
#include <corvane/sockets/tcp/TcpServiceBase.h>
#include <corvane/sockets/tls/TlsSession.h>

namespace Corvane {
namespace {

constexpr const char* kPeerClosed = "远程主机主动断开连接";
constexpr const char* kDisposeText = "Dispose主动断开";

}  // namespace

std::string SocketClient::ID() const {
  std::lock_guard lock(m_idMutex);
  return m_id;
}

std::shared_ptr<TcpServiceBase> SocketClient::Owner() const {
  std::lock_guard lock(m_idMutex);
  return m_service.lock();
}

std::shared_ptr<ITcpService> SocketClient::Service() const {
  return Owner();
}

std::string SocketClient::ServiceIP() const {
  std::lock_guard lock(m_idMutex);
  return m_serviceIP;
}

int32_t SocketClient::ServicePort() const {
  std::lock_guard lock(m_idMutex);
  return m_servicePort;
}

std::shared_ptr<detail::TcpConnection> SocketClient::SetupConnection() const {
  std::lock_guard lock(m_idMutex);
  return m_setupConnection;
}

// ---- set-up ----

void SocketClient::Configure(const Settings& settings) {
  {
    std::lock_guard lock(m_idMutex);
    m_service = settings.Service;
  }
  SetConfig(settings.Config);
  SetLogger(settings.Logger);
  SetUsePlugin(settings.UsePlugin);
  SetReceiveType(settings.ReceiveType);
  SetBufferLength(settings.BufferLength);
  if (CanSetDataHandlingAdapter()) InstallConfiguredAdapter();
}

void SocketClient::AttachSocket(const std::shared_ptr<detail::SocketHandle>& socket,
                                const std::string& peer) {
  if (!socket) throw ArgumentNullException("mainSocket");
  m_settingUp.store(true);
  auto connection = std::make_shared<detail::TcpConnection>(socket, BufferLength());
  std::string localIP;
  int32_t localPort = -1;
  detail::SplitEndPointText(detail::LocalEndPointText(socket->Fd()), localIP, localPort);
  SetMainSocket(socket);
  SetEndPoint(peer);
  std::lock_guard lock(m_idMutex);
  m_serviceIP = std::move(localIP);
  m_servicePort = localPort;
  m_setupConnection = std::move(connection);
}

void SocketClient::Initialize() {
  TouchTimes();
  OnInitialized();
}

void SocketClient::RunConnecting(OperationEventArgs& e) {
  if (!RaisePlugins(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync, e))
    OnConnecting(e);
}

void SocketClient::Authenticate(std::shared_ptr<const TlsContext> context,
                                std::chrono::steady_clock::time_point deadline) {
  auto connection = SetupConnection();
  if (!connection) throw ObjectDisposedException("SocketClient");
  connection->SetTls(TlsSession::Accept(connection->Socket()->Fd(), std::move(context), deadline, this));
  SetUseSsl(true);
}

void SocketClient::SetID(std::string id) {
  std::lock_guard lock(m_idMutex);
  m_id = std::move(id);
}

bool SocketClient::RunConnected(MsgEventArgs& e) {
  {
    // Dispose waits for this step (it runs no user code) while the set-up is under way: either it
    // finds the connection online and breaks it, or this finds it disposed.
    std::lock_guard lock(SyncRoot());
    std::shared_ptr<detail::TcpConnection> connection;
    {
      std::lock_guard fields(m_idMutex);
      connection = std::move(m_setupConnection);
    }
    bool usable = !DisposedValue() && connection && !connection->Ended();
    if (usable) GoOnline(connection);
    m_settingUp.store(false);
    if (!usable) return false;
  }
  OnConnectedCore();
  if (!RaisePlugins(&IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync, e)) OnConnected(e);
  return true;
}

void SocketClient::StartReceiving() {
  if (auto connection = CurrentConnection()) BeginReceive(connection, kPeerClosed);
}

void SocketClient::Abandon() noexcept {
  std::shared_ptr<detail::TcpConnection> connection;
  {
    std::lock_guard lock(m_idMutex);
    connection = std::move(m_setupConnection);
  }
  m_settingUp.store(false);
  if (connection) connection->Shutdown();
  SafeDispose(this);
  SetMainSocket(nullptr);
}

void SocketClient::BreakOutForSetupFailure(const std::string& message) {
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown()) return BreakOut(*connection, message, false);
  if (!connection) {
    // It never went online: no events were raised, none are owed.
    if (auto service = Owner()) service->SocketClients().TryRemove(*this);
    Abandon();
  }
}

// ---- events ----

void SocketClient::OnConnecting(OperationEventArgs& e) {
  if (auto service = Owner()) service->OnClientConnecting(*this, e);
}

void SocketClient::OnConnected(MsgEventArgs& e) {
  if (auto service = Owner()) service->OnClientConnected(*this, e);
}

void SocketClient::RunDisconnecting(DisconnectEventArgs& e) {
  if (RaisePlugins(&IDisconnectingPlugin::OnDisconnecting, &IDisconnectingPlugin::OnDisconnectingAsync, e))
    return;
  // A failing handler of the connection's own skips nothing of the service's.
  Guarded("在事件Disconnecting中发生错误。", [&] { OnDisconnecting(e); });
  if (e.Handled) return;
  if (auto service = Owner())
    Guarded("在事件Disconnecting中发生错误。", [&] { service->OnClientDisconnecting(*this, e); });
}

void SocketClient::RunDisconnected(DisconnectEventArgs& e) {
  if (RaisePlugins(&IDisconnectedPlguin::OnDisconnected, &IDisconnectedPlguin::OnDisconnectedAsync, e))
    return;
  Guarded("在事件Disconnected中发生错误。", [&] { OnDisconnected(e); });
  if (e.Handled) return;
  if (auto service = Owner())
    Guarded("在事件Disconnected中发生错误。", [&] { service->OnClientDisconnected(*this, e); });
}

void SocketClient::ReportReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  if (auto service = Owner()) service->OnClientReceivedData(*this, byteBlock, requestInfo);
}

// ---- break and dispose ----

void SocketClient::DetachFromOwner() {
  if (auto service = Owner()) service->SocketClients().TryRemove(*this);
}

void SocketClient::AfterBreak() {
  Disconnected().Clear();
  // A broken accepted connection never comes back: the service makes a new one per socket. The
  // break has already torn the connection down, so only the property store is disposed here.
  DependencyObject::Dispose(true);  // NOLINT(bugprone-parent-virtual-call)
}

void SocketClient::Dispose(bool disposing) {
  TcpConnectionBase::Dispose(disposing);
  // One still in its set-up (a handshake, say) wakes up and finds itself disposed.
  if (auto pending = SetupConnection()) pending->Shutdown();
  // One that went online after the look above breaks here. SyncRoot is taken only while the
  // set-up runs, never for a connection whose break may hold it on another thread.
  std::unique_lock lock(SyncRoot(), std::defer_lock);
  if (m_settingUp.load()) lock.lock();
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown()) BreakOut(*connection, kDisposeText, true);
}

// ---- sends and renames ----

void SocketClient::Send(std::span<const uint8_t> buffer) {
  if (DisposedValue()) return;
  TcpConnectionBase::Send(buffer);
}

void SocketClient::Send(std::span<const std::span<const uint8_t>> transferBytes) {
  if (DisposedValue()) return;
  TcpConnectionBase::Send(transferBytes);
}

Task<void> SocketClient::SendAsync(std::span<const uint8_t> buffer) {
  if (DisposedValue()) return CompletedTask();
  return TcpConnectionBase::SendAsync(buffer);
}

Task<void> SocketClient::SendAsync(std::span<const std::span<const uint8_t>> transferBytes) {
  if (DisposedValue()) return CompletedTask();
  return TcpConnectionBase::SendAsync(transferBytes);
}

void SocketClient::Send(const std::string& id, std::span<const uint8_t> buffer) {
  auto service = Owner();
  if (!service) throw ClientNotFindException(id);
  service->Send(id, buffer);
}

Task<void> SocketClient::SendAsync(const std::string& id, std::span<const uint8_t> buffer) {
  auto service = Owner();
  if (!service) throw ClientNotFindException(id);
  return service->SendAsync(id, buffer);
}

void SocketClient::Send(const std::string& id, IRequestInfo& requestInfo) {
  auto service = Owner();
  if (!service) throw ClientNotFindException(id);
  service->Send(id, requestInfo);
}

Task<void> SocketClient::SendAsync(const std::string& id, std::shared_ptr<IRequestInfo> requestInfo) {
  auto service = Owner();
  if (!service) throw ClientNotFindException(id);
  return service->SendAsync(id, std::move(requestInfo));
}

void SocketClient::ResetID(const std::string& newId) {
  DirectResetID(newId);
}

void SocketClient::DirectResetID(const std::string& newId) {
  if (newId.empty()) throw ArgumentException("“newId”不能为 null 或空。", "newId");
  std::string oldId = ID();
  if (oldId == newId) return;
  auto service = Owner();
  if (!service) throw ClientNotFindException(oldId);
  auto result = service->SocketClients().TryRename(oldId, newId, *this, [&] {
    std::lock_guard lock(m_idMutex);
    m_id = newId;
  });
  if (result == SocketClientCollection::RenameResult::NotFound) throw ClientNotFindException(oldId);
  if (result == SocketClientCollection::RenameResult::Taken) throw CorvaneException("ID重复");
  IDChangedEventArgs e(oldId, newId);
  RaisePlugins(&ITcpPlugin::OnIDChanged, &ITcpPlugin::OnIDChangedAsync, e);
}

}  // namespace Corvane
