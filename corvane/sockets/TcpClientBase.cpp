#include <corvane/sockets/TcpClientBase.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/DataHandlingAdapter.h>
#include <corvane/sockets/adapters/DelaySender.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/plugins/IConfigPlugin.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>
#include <corvane/sockets/tls/SslOption.h>
#include <corvane/sockets/tls/TlsSession.h>

namespace Corvane {
namespace {

using Keys = CorvaneConfigExtension;
// How long a local close waits to send the TLS close_notify.
constexpr std::chrono::milliseconds kTlsCloseWait{1000};

asio::ip::tcp::endpoint ToAsio(const IPEndPoint& endPoint) {
  return {asio::ip::make_address(endPoint.Address), static_cast<asio::ip::port_type>(endPoint.Port)};
}

std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

TcpClientBase::TcpClientBase() : m_protocol(Corvane::Protocol::TCP()) {}

// Only releases: a live connection is shut down so that its loop lets go of it.
TcpClientBase::~TcpClientBase() {
  if (m_connection) m_connection->Shutdown();
}

template <class Fn>
void TcpClientBase::Guarded(const char* text, Fn&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    if (auto logger = Logger()) {
      logger->Log(LogType::Error, this, text, std::current_exception());
    }
  }
}

Corvane::Protocol TcpClientBase::Protocol() const {
  std::lock_guard lock(m_mutex);
  return m_protocol;
}

void TcpClientBase::SetProtocol(Corvane::Protocol protocol) {
  std::lock_guard lock(m_mutex);
  m_protocol = std::move(protocol);
}

std::shared_ptr<IContainer> TcpClientBase::Container() const {
  auto config = Config();
  return config ? config->Container() : nullptr;
}

std::shared_ptr<IPluginsManager> TcpClientBase::PluginsManager() const {
  auto config = Config();
  return config ? config->PluginsManager() : nullptr;
}

std::shared_ptr<CorvaneConfig> TcpClientBase::Config() const {
  std::lock_guard lock(m_mutex);
  return m_config;
}

std::shared_ptr<Corvane::DataHandlingAdapter> TcpClientBase::DataHandlingAdapter() const {
  std::lock_guard lock(m_mutex);
  return m_adapter;
}

std::string TcpClientBase::IP() const {
  std::lock_guard lock(m_mutex);
  return m_ip;
}

int32_t TcpClientBase::Port() const {
  std::lock_guard lock(m_mutex);
  return m_port;
}

std::shared_ptr<ISocketHandle> TcpClientBase::MainSocket() const {
  std::lock_guard lock(m_mutex);
  return m_mainSocket;
}

std::optional<IPHost> TcpClientBase::RemoteIPHost() const {
  std::lock_guard lock(m_mutex);
  return m_remoteIPHost;
}

std::shared_ptr<detail::TcpConnection> TcpClientBase::CurrentConnection() const {
  std::lock_guard lock(m_mutex);
  return m_connection;
}

std::shared_ptr<Stream> TcpClientBase::GetStream() {
  throw NotSupportedException("GetStream");
}

// ---- set-up ----

ITcpClient& TcpClientBase::Setup(std::shared_ptr<CorvaneConfig> config) {
  {
    std::lock_guard lock(m_mutex);
    m_config = config;
  }
  ConfigEventArgs e(config);
  auto raiseConfig = [&](auto handler, auto twin) {
    if (auto manager = config ? config->PluginsManager() : nullptr) {
      manager->Raise(handler, twin, static_cast<IPluginObject&>(*this), e);
    }
  };
  if (config && config->IsUsePlugin())
    raiseConfig(&IConfigPlugin::OnLoadingConfig, &IConfigPlugin::OnLoadingConfigAsync);
  LoadConfig(config);
  if (UsePlugin()) raiseConfig(&IConfigPlugin::OnLoadedConfig, &IConfigPlugin::OnLoadedConfigAsync);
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
    std::lock_guard lock(m_mutex);
    m_remoteIPHost = config->GetValue(Keys::RemoteIPHostProperty());
  }
  SetBufferLength(config->GetValue(Keys::BufferLengthProperty()));
  m_receiveType.store(config->GetValue(Keys::ReceiveTypeProperty()));
  m_usePlugin.store(config->IsUsePlugin());
  SetLogger(config->Container() ? Resolve<ILog>(*config->Container()) : nullptr);
  m_useSsl.store(sslOption != nullptr);
}

// ---- connecting ----

ITcpClient& TcpClientBase::Connect(std::chrono::milliseconds timeout) {
  std::lock_guard lock(SyncRoot());
  if (CanSend()) return *this;
  if (DisposedValue()) throw ObjectDisposedException("TcpClient");
  auto config = Config();
  if (!config) throw ArgumentNullException("配置文件不能为空。");
  auto host = config->GetValue(Keys::RemoteIPHostProperty());
  if (!host || !host->EndPoint()) throw ArgumentNullException("iPHost不能为空。");
  auto deadline = Clock::now() + timeout;
  try {
    auto connection = ConnectEndPoint(*host->EndPoint(), deadline, timeout == kDefaultConnectTimeout);
    if (UseSsl()) {
      auto option =
          std::dynamic_pointer_cast<const ClientSslOption>(config->GetValue(Keys::SslOptionProperty()));
      if (!option) throw ArgumentException("SslOption");
      StartTls(*connection, *option, deadline);
    }
    GoOnline(std::move(connection));
  } catch (...) {
    // A socket that never went online is released at once.
    std::lock_guard fields(m_mutex);
    m_mainSocket.reset();
    throw;
  }
  MsgEventArgs e("连接成功");
  auto manager = PluginsManager();
  bool handled = UsePlugin() && manager &&
                 manager->Raise(&IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync,
                                static_cast<ITcpClientBase&>(*this), e);
  if (!handled) OnConnected(e);
  return *this;
}

std::shared_ptr<detail::TcpConnection> TcpClientBase::ConnectEndPoint(const IPEndPoint& endPoint,
                                                                      Clock::time_point deadline,
                                                                      bool systemErrorText) {
  auto config = Config();
  if (!config) throw ArgumentNullException("配置文件不能为空。");
  auto remote = ToAsio(endPoint);
  auto bindHost = config->GetValue(Keys::BindIPHostProperty());
  std::optional<asio::ip::tcp::endpoint> bind;
  if (bindHost && bindHost->EndPoint()) bind = ToAsio(*bindHost->EndPoint());
  auto socket = detail::OpenSocket(remote, BufferLength(), config->GetValue(Keys::NoDelayProperty()),
                                   bind ? &*bind : nullptr, config->GetValue(Keys::ReuseAddressProperty()));
  {
    std::lock_guard lock(m_mutex);
    m_mainSocket = socket;
  }
  ConnectingEventArgs e(socket);
  RunConnecting(e);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  detail::ConnectSocket(*socket, remote, std::max(left, std::chrono::milliseconds(0)), systemErrorText,
                        kRefusedText);
  ReadEndPoint(socket->Fd());
  return std::make_shared<detail::TcpConnection>(socket, BufferLength());
}

void TcpClientBase::StartTls(detail::TcpConnection& connection, const ClientSslOption& option,
                             Clock::time_point deadline) {
  try {
    auto host = RemoteIPHost();
    std::string remoteHost = host ? host->IP() : IP();
    connection.SetTls(TlsSession::Connect(connection.Socket()->Fd(), option, remoteHost, deadline, this));
  } catch (...) {
    connection.Shutdown();
    throw;
  }
}

void TcpClientBase::RunConnecting(ConnectingEventArgs& e) {
  Touch(m_lastReceived);
  Touch(m_lastSent);
  if (CanSetDataHandlingAdapter()) {
    auto config = Config();
    auto factory =
        config ? config->GetValue(Keys::DataHandlingAdapterProperty()) : DataHandlingAdapterFactory{};
    SetAdapter(factory ? factory() : std::make_shared<NormalDataHandlingAdapter>());
  }
  auto manager = PluginsManager();
  bool handled = UsePlugin() && manager &&
                 manager->Raise(&IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync,
                                static_cast<ITcpClientBase&>(*this), e);
  if (!handled) OnConnecting(e);
}

void TcpClientBase::GoOnline(std::shared_ptr<detail::TcpConnection> connection) {
  auto config = Config();
  auto delayOption = config ? config->GetValue(Keys::DelaySenderProperty()) : std::nullopt;
  std::shared_ptr<DelaySender> delaySender;
  if (delayOption) {
    std::weak_ptr<detail::TcpConnection> weakConnection = connection;
    std::weak_ptr<TcpClientBase> weakSelf = weak_from_this();
    delaySender = std::make_shared<DelaySender>(
        [weakConnection](std::span<const uint8_t> bytes) {
          auto target = weakConnection.lock();
          if (!target) throw NotConnectedException();
          target->Send(bytes);
        },
        delayOption->QueueLength,
        [weakSelf](std::exception_ptr error) {
          if (auto self = weakSelf.lock()) self->OnDelaySenderError(error);
        });
    delaySender->SetDelayLength(delayOption->DelayLength);
  }
  std::shared_ptr<DelaySender> oldSender;
  {
    std::lock_guard lock(m_mutex);
    m_connection = connection;
    oldSender = std::exchange(m_delaySender, delaySender);
  }
  SafeDispose(oldSender.get());
  m_canSend.store(true);
  if (ReceiveType() != Corvane::ReceiveType::Auto) return;
  std::weak_ptr<TcpClientBase> weakSelf = weak_from_this();
  connection->StartReceiving(
      [weakSelf](ByteBlock& block) {
        if (auto self = weakSelf.lock()) self->HandleRaw(block);
      },
      [weakSelf](detail::TcpConnection& ended, const std::string& message) {
        if (auto self = weakSelf.lock()) self->BreakOut(ended, message, false);
      });
}

void TcpClientBase::ReadEndPoint(int fd) {
  auto text = detail::EndPointText(fd);
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return;
  std::lock_guard lock(m_mutex);
  m_ip = text.substr(0, colon);
  m_port = std::stoi(text.substr(colon + 1));
}

Task<void> TcpClientBase::ConnectAsync(std::chrono::milliseconds timeout) {
  return RunOnPool([self = shared_from_this(), timeout] { self->Connect(timeout); });
}

// ---- adapter and receiving ----

void TcpClientBase::SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) {
  if (!CanSetDataHandlingAdapter()) {
    throw InvalidOperationException("不允许自由调用SetDataHandlingAdapter进行赋值。");
  }
  SetAdapter(std::move(adapter));
}

void TcpClientBase::SetAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) {
  if (!adapter) throw ArgumentNullException("adapter");
  if (auto config = Config()) {
    if (auto size = config->GetValue(Keys::MaxPackageSizeProperty())) adapter->SetMaxPackageSize(*size);
    auto cacheTimeout = config->GetValue(Keys::CacheTimeoutProperty());
    if (cacheTimeout.count() != 0) adapter->SetCacheTimeout(cacheTimeout);
    if (auto enable = config->GetValue(Keys::CacheTimeoutEnableProperty()))
      adapter->SetCacheTimeoutEnable(*enable);
    if (auto update = config->GetValue(Keys::UpdateCacheTimeWhenRevProperty())) {
      adapter->SetUpdateCacheTimeWhenRev(*update);
    }
  }
  std::weak_ptr<TcpClientBase> weakSelf = weak_from_this();
  if (weakSelf.expired()) throw InvalidOperationException("TcpClient必须由std::shared_ptr持有。");
  adapter->SetReceivedCallBack([weakSelf](ByteBlock* block, IRequestInfo* request) {
    if (auto self = weakSelf.lock()) self->HandlePacket(block, request);
  });
  adapter->SetSendCallBack([weakSelf](std::span<const uint8_t> bytes) {
    auto self = weakSelf.lock();
    if (!self) throw NotConnectedException();
    self->DefaultSend(bytes);
  });
  adapter->OnLoaded(std::weak_ptr<ITcpClientBase>(shared_from_this()));
  std::lock_guard lock(m_mutex);
  m_adapter = std::move(adapter);
}

void TcpClientBase::HandleRaw(ByteBlock& block) {
  Touch(m_lastReceived);
  Guarded("在处理数据时发生错误", [&] {
    if (!m_rawBufferHook.Empty()) {
      auto keep = m_rawBufferHook.Invoke(block);
      if (keep && !*keep) return;
    }
    if (DisposedValue()) return;
    if (UsePlugin()) {
      ByteBlockEventArgs e(&block);
      auto manager = PluginsManager();
      if (manager && manager->Raise(&ITcpPlugin::OnReceivingData, &ITcpPlugin::OnReceivingDataAsync,
                                    static_cast<ITcpClientBase&>(*this), e)) {
        return;
      }
    }
    if (auto adapter = DataHandlingAdapter()) {
      adapter->ReceivedInput(block);
    } else if (auto logger = Logger()) {
      Error(*logger, this, StringResStore::GetDescription(CorvaneStatus::NullDataAdapter));
    }
  });
}

void TcpClientBase::HandlePacket(ByteBlock* block, IRequestInfo* request) {
  if (!m_receivedDataHook.Empty()) {
    auto keep = m_receivedDataHook.Invoke(block, request);
    if (keep && !*keep) return;
  }
  if (UsePlugin()) {
    ReceivedDataEventArgs e(block, request);
    if (auto manager = PluginsManager()) {
      manager->Raise(&ITcpPlugin::OnReceivedData, &ITcpPlugin::OnReceivedDataAsync,
                     static_cast<ITcpClientBase&>(*this), e);
    }
    if (e.Handled) return;
  }
  HandleReceivedData(block, request);
}

void TcpClientBase::HandleReceivedData(ByteBlock* /*byteBlock*/, IRequestInfo* /*requestInfo*/) {}

// ---- sending ----

std::shared_ptr<Corvane::DataHandlingAdapter> TcpClientBase::RequireAdapter() const {
  auto adapter = DataHandlingAdapter();
  if (!adapter) {
    throw ArgumentException(StringResStore::GetDescription(CorvaneStatus::NullDataAdapter),
                            "DataHandlingAdapter");
  }
  return adapter;
}

void TcpClientBase::Send(std::span<const uint8_t> buffer) {
  RequireAdapter()->SendInput(buffer);
}

void TcpClientBase::Send(IRequestInfo& requestInfo) {
  if (DisposedValue()) return;
  auto adapter = RequireAdapter();
  if (!adapter->CanSendRequestInfo()) throw NotSupportedException("当前适配器不支持对象发送。");
  adapter->SendInput(requestInfo);
}

void TcpClientBase::Send(std::span<const std::span<const uint8_t>> transferBytes) {
  auto adapter = RequireAdapter();
  if (adapter->CanSplicingSend()) return adapter->SendInput(transferBytes);
  ByteBlock block(BufferLength());
  for (auto segment : transferBytes) block.Write(segment);
  adapter->SendInput(std::span<const uint8_t>(block.Buffer(), static_cast<size_t>(block.Length())));
}

void TcpClientBase::DefaultSend(std::span<const uint8_t> buffer) {
  auto connection = CurrentConnection();
  if (!CanSend() || !connection) throw NotConnectedException();
  if (!HandleSendingData(buffer)) return;
  std::shared_ptr<DelaySender> delaySender;
  {
    std::lock_guard lock(m_mutex);
    delaySender = m_delaySender;
  }
  if (delaySender && !connection->HasTls()) {
    if (buffer.size() < kBigDataBoundary) {
      delaySender->Send(QueueDataBytes(Copy(buffer)));
    } else {
      delaySender->SendDirect(buffer);
    }
  } else {
    connection->Send(buffer);
  }
  Touch(m_lastSent);
}

bool TcpClientBase::HandleSendingData(std::span<const uint8_t> buffer) {
  if (!UsePlugin()) return true;
  auto manager = PluginsManager();
  if (!manager) return true;
  SendingEventArgs e(buffer);
  manager->Raise(&ITcpPlugin::OnSendingData, &ITcpPlugin::OnSendingDataAsync,
                 static_cast<ITcpClientBase&>(*this), e);
  return e.IsPermitOperation;
}

Task<void> TcpClientBase::SendAsync(std::span<const uint8_t> buffer) {
  return RunOnPool(
      [self = shared_from_this(), bytes = Copy(buffer)] { self->Send(std::span<const uint8_t>(bytes)); });
}

Task<void> TcpClientBase::DefaultSendAsync(std::span<const uint8_t> buffer) {
  return RunOnPool([self = shared_from_this(), bytes = Copy(buffer)] { self->DefaultSend(bytes); });
}

Task<void> TcpClientBase::SendAsync(std::shared_ptr<IRequestInfo> requestInfo) {
  return RunOnPool([self = shared_from_this(), requestInfo] {
    if (requestInfo) self->Send(*requestInfo);
  });
}

Task<void> TcpClientBase::SendAsync(std::span<const std::span<const uint8_t>> transferBytes) {
  std::vector<uint8_t> joined;
  for (auto segment : transferBytes) joined.insert(joined.end(), segment.begin(), segment.end());
  return RunOnPool([self = shared_from_this(), bytes = std::move(joined)] {
    std::span<const uint8_t> segments[] = {bytes};
    self->Send(std::span<const std::span<const uint8_t>>(segments));
  });
}

void TcpClientBase::OnDelaySenderError(std::exception_ptr error) {
  if (auto logger = Logger()) logger->Log(LogType::Error, this, "发送错误", error);
}

// ---- closing ----

void TcpClientBase::Close(const std::string& msg) {
  if (!CanSend()) return;
  DisconnectEventArgs e(true, msg);
  e.IsPermitOperation = true;
  RunDisconnecting(e);
  if (!DisposedValue() && !e.IsPermitOperation) return;
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown(kTlsCloseWait)) BreakOut(*connection, msg, true);
}

void TcpClientBase::RunDisconnecting(DisconnectEventArgs& e) {
  auto manager = PluginsManager();
  bool handled =
      UsePlugin() && manager &&
      manager->Raise(&IDisconnectingPlugin::OnDisconnecting, &IDisconnectingPlugin::OnDisconnectingAsync,
                     static_cast<ITcpClientBase&>(*this), e);
  if (!handled) OnDisconnecting(e);
}

void TcpClientBase::BreakOut(detail::TcpConnection& connection, const std::string& message, bool manual) {
  std::lock_guard lock(SyncRoot());
  std::shared_ptr<Corvane::DataHandlingAdapter> adapter;
  std::shared_ptr<DelaySender> delaySender;
  {
    std::lock_guard fields(m_mutex);
    if (m_connection.get() != &connection) return;  // an old connection ends quietly
    m_canSend.store(false);
    m_connection.reset();
    adapter = std::move(m_adapter);
    delaySender = std::move(m_delaySender);
  }
  SafeDispose(delaySender.get());
  SafeDispose(adapter.get());
  DisconnectEventArgs e(manual, message);
  auto manager = PluginsManager();
  bool handled =
      UsePlugin() && manager &&
      manager->Raise(&IDisconnectedPlguin::OnDisconnected, &IDisconnectedPlguin::OnDisconnectedAsync,
                     static_cast<ITcpClientBase&>(*this), e);
  if (!handled) OnDisconnected(e);
}

void TcpClientBase::Dispose(bool disposing) {
  if (DisposedValue()) return;
  if (disposing && CanSend()) {
    DisconnectEventArgs e(true, "Dispose主动断开");
    RunDisconnecting(e);
  }
  BaseSocket::Dispose(disposing);
  std::shared_ptr<CorvaneConfig> config;
  std::shared_ptr<Corvane::DataHandlingAdapter> adapter;
  {
    std::lock_guard lock(m_mutex);
    config = std::move(m_config);
    adapter = std::move(m_adapter);
  }
  if (config && config->PluginsManager()) config->PluginsManager()->Clear();
  SafeDispose(adapter.get());
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown()) BreakOut(*connection, "Dispose主动断开", true);
}

// ---- own events ----

void TcpClientBase::OnConnecting(ConnectingEventArgs& e) {
  if (!m_connecting.Empty())
    Guarded("在事件OnConnecting中发生错误。", [&] { m_connecting.Invoke(*this, e); });
}

void TcpClientBase::OnConnected(MsgEventArgs& e) {
  if (!m_connected.Empty()) Guarded("在事件Connected中发生错误。", [&] { m_connected.Invoke(*this, e); });
}

void TcpClientBase::OnDisconnecting(DisconnectEventArgs& e) {
  if (!m_disconnecting.Empty())
    Guarded("在事件Disconnecting中发生错误。", [&] { m_disconnecting.Invoke(*this, e); });
}

void TcpClientBase::OnDisconnected(DisconnectEventArgs& e) {
  if (!m_disconnected.Empty())
    Guarded("在事件Disconnected中发生错误。", [&] { m_disconnected.Invoke(*this, e); });
}

}  // namespace Corvane
