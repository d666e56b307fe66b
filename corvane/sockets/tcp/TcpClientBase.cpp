#include <corvane/sockets/tcp/TcpClientBase.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/plugins/IConfigPlugin.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>
#include <corvane/sockets/tls/SslOption.h>
#include <corvane/sockets/tls/TlsSession.h>

namespace Corvane {
namespace {

using Keys = CorvaneConfigExtension;
constexpr const char* kPeerClosed = "远程终端主动关闭";

asio::ip::tcp::endpoint ToAsio(const IPEndPoint& endPoint) {
  return {asio::ip::make_address(endPoint.Address), static_cast<asio::ip::port_type>(endPoint.Port)};
}

}  // namespace

std::optional<IPHost> TcpClientBase::RemoteIPHost() const {
  std::lock_guard lock(m_hostMutex);
  return m_remoteIPHost;
}

// ---- set-up ----

ITcpClient& TcpClientBase::Setup(std::shared_ptr<CorvaneConfig> config) {
  SetConfig(config);
  LoadConfigWithEvents(*this, config, [&] { LoadConfig(config); });
  return *this;
}

ITcpClient& TcpClientBase::Setup(std::string_view ipHost) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(ipHost));
  return Setup(std::move(config));
}

void TcpClientBase::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("配置文件为空");
  auto sslOption = config->GetValue(Keys::SslOptionProperty());
  if (sslOption && !dynamic_cast<const ClientSslOption*>(sslOption.get()))
    throw ArgumentException("SslOption");
  {
    std::lock_guard lock(m_hostMutex);
    m_remoteIPHost = config->GetValue(Keys::RemoteIPHostProperty());
  }
  SetBufferLength(config->GetValue(Keys::BufferLengthProperty()));
  SetReceiveType(config->GetValue(Keys::ReceiveTypeProperty()));
  SetUsePlugin(config->IsUsePlugin());
  SetLogger(config->Container() ? Resolve<ILog>(*config->Container()) : nullptr);
  SetUseSsl(sslOption != nullptr);
}

// ---- connecting ----

ITcpClient& TcpClientBase::Connect(std::chrono::milliseconds timeout) {
  std::lock_guard lock(SyncRoot());
  if (CanSend()) return *this;
  ConnectEndPoint(TargetEndPoint(), timeout, UseSsl());
  return *this;
}

IPEndPoint TcpClientBase::TargetEndPoint() const {
  if (DisposedValue()) throw ObjectDisposedException("TcpClient");
  auto config = Config();
  if (!config) throw ArgumentNullException("配置文件不能为空。");
  auto host = config->GetValue(Keys::RemoteIPHostProperty());
  const std::optional<IPEndPoint> endPoint = host ? host->EndPoint() : std::nullopt;
  if (!endPoint) throw ArgumentNullException("iPHost不能为空。");
  return *endPoint;
}

std::shared_ptr<const ClientSslOption> TcpClientBase::ClientOption() const {
  auto config = Config();
  auto option =
      config ? std::dynamic_pointer_cast<const ClientSslOption>(config->GetValue(Keys::SslOptionProperty()))
             : nullptr;
  if (!option) throw ArgumentException("SslOption");
  return option;
}

void TcpClientBase::ConnectEndPoint(const IPEndPoint& endPoint, std::chrono::milliseconds timeout,
                                    bool withTls) {
  std::lock_guard lock(SyncRoot());
  if (CanSend()) return;
  if (DisposedValue()) throw ObjectDisposedException("TcpClient");
  auto option = withTls ? ClientOption() : nullptr;
  auto deadline = Clock::now() + timeout;
  try {
    auto connection = OpenConnection(endPoint, deadline, timeout == kDefaultConnectTimeout);
    try {
      if (option) Handshake(*connection, *option, deadline);
      // A Dispose meanwhile found no connection to break; a disposed client never goes online.
      if (DisposedValue()) throw ObjectDisposedException("TcpClient");
    } catch (...) {
      connection->Shutdown();
      throw;
    }
    GoOnline(connection);
    BeginReceive(connection, kPeerClosed);
  } catch (...) {
    // A socket that never went online is released at once.
    SetMainSocket(nullptr);
    // A connect that Dispose cut short says so, whatever the socket reported.
    if (DisposedValue()) throw ObjectDisposedException("TcpClient");
    throw;
  }
  RunConnected();
}

std::shared_ptr<detail::TcpConnection> TcpClientBase::OpenConnection(const IPEndPoint& endPoint,
                                                                     Clock::time_point deadline,
                                                                     bool systemErrorText) {
  auto config = Config();
  if (!config) throw ArgumentNullException("配置文件不能为空。");
  auto remote = ToAsio(endPoint);
  auto bindHost = config->GetValue(Keys::BindIPHostProperty());
  std::optional<asio::ip::tcp::endpoint> bind;
  const std::optional<IPEndPoint> bindEndPoint = bindHost ? bindHost->EndPoint() : std::nullopt;
  if (bindEndPoint) bind = ToAsio(*bindEndPoint);
  auto socket =
      detail::OpenSocket(remote, KernelBufferLength(*config), config->GetValue(Keys::NoDelayProperty()),
                         bind ? &*bind : nullptr, config->GetValue(Keys::ReuseAddressProperty()));
  SetMainSocket(socket);
  ConnectingEventArgs e(socket);
  RunConnecting(e);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  detail::ConnectSocket(*socket, remote, std::max(left, std::chrono::milliseconds(0)), systemErrorText,
                        kRefusedText);
  ReadEndPoint(socket->Fd());
  return std::make_shared<detail::TcpConnection>(socket, BufferLength());
}

void TcpClientBase::Handshake(detail::TcpConnection& connection, const ClientSslOption& option,
                              Clock::time_point deadline) {
  auto host = RemoteIPHost();
  std::string remoteHost = host ? host->IP() : IP();
  connection.StartTls([&](int fd) { return TlsSession::Connect(fd, option, remoteHost, deadline, this); });
}

void TcpClientBase::StartTls(std::chrono::milliseconds timeout) {
  std::lock_guard lock(SyncRoot());
  auto connection = CurrentConnection();
  if (!CanSend() || !connection) throw NotConnectedException();
  if (connection->HasTls()) throw InvalidOperationException(detail::kTlsRunningText);
  auto option = ClientOption();
  auto deadline = Clock::now() + timeout;
  // What was sent before goes out in the clear, as it was meant to.
  FlushSends(timeout);
  try {
    Handshake(*connection, *option, deadline);
  } catch (...) {
    auto message = ExceptionMessage(std::current_exception());
    if (connection->Shutdown()) BreakOut(*connection, message, false);
    throw;
  }
}

void TcpClientBase::RunConnecting(ConnectingEventArgs& e) {
  TouchTimes();
  if (CanSetDataHandlingAdapter()) InstallConfiguredAdapter();
  OnConnectingCore(e);
  if (!RaisePlugins(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync, e))
    OnConnecting(e);
}

void TcpClientBase::RunConnected() {
  OnConnectedCore();
  MsgEventArgs e("连接成功");
  if (!RaisePlugins(&IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync, e)) OnConnected(e);
}

Task<void> TcpClientBase::ConnectAsync(std::chrono::milliseconds timeout) {
  if (!CanSend()) (void)TargetEndPoint();  // what would fail before connecting fails here
  auto self = std::static_pointer_cast<TcpClientBase>(shared_from_this());
  return RunOnPool([self, timeout] { self->Connect(timeout); });
}

// ---- own events ----

void TcpClientBase::OnConnecting(ConnectingEventArgs& e) {
  if (!m_connecting.Empty())
    Guarded("在事件OnConnecting中发生错误。", [&] { m_connecting.Invoke(*this, e); });
}

void TcpClientBase::OnConnected(MsgEventArgs& e) {
  if (!m_connected.Empty()) Guarded("在事件Connected中发生错误。", [&] { m_connected.Invoke(*this, e); });
}

}  // namespace Corvane
