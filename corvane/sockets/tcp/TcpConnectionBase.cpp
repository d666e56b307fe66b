#include <corvane/sockets/tcp/TcpConnectionBase.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/DataHandlingAdapter.h>
#include <corvane/sockets/adapters/DelaySender.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>

namespace Corvane {
namespace {

using Keys = CorvaneConfigExtension;
// How long a local close waits to send the TLS close_notify.
constexpr std::chrono::milliseconds kTlsCloseWait{1000};

std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

TcpConnectionBase::TcpConnectionBase() : m_protocol(Corvane::Protocol::TCP()) {}

// Only releases: a live connection is shut down so that its loop lets go of it.
TcpConnectionBase::~TcpConnectionBase() {
  if (m_connection) m_connection->Shutdown();
}

void TcpConnectionBase::LogError(const char* text, std::exception_ptr error) const noexcept {
  try {
    if (auto logger = Logger()) logger->Log(LogType::Error, this, text, error);
  } catch (...) {
    // A failing logger must not take the connection down with it.
  }
}

Corvane::Protocol TcpConnectionBase::Protocol() const {
  std::lock_guard lock(m_mutex);
  return m_protocol;
}

void TcpConnectionBase::SetProtocol(Corvane::Protocol protocol) {
  std::lock_guard lock(m_mutex);
  m_protocol = std::move(protocol);
}

std::shared_ptr<IContainer> TcpConnectionBase::Container() const {
  auto config = Config();
  return config ? config->Container() : nullptr;
}

std::shared_ptr<IPluginsManager> TcpConnectionBase::PluginsManager() const {
  auto config = Config();
  return config ? config->PluginsManager() : nullptr;
}

std::shared_ptr<CorvaneConfig> TcpConnectionBase::Config() const {
  std::lock_guard lock(m_mutex);
  return m_config;
}

void TcpConnectionBase::SetConfig(std::shared_ptr<CorvaneConfig> config) {
  std::lock_guard lock(m_mutex);
  m_config = std::move(config);
}

std::shared_ptr<Corvane::DataHandlingAdapter> TcpConnectionBase::DataHandlingAdapter() const {
  std::lock_guard lock(m_mutex);
  return m_adapter;
}

std::string TcpConnectionBase::IP() const {
  std::lock_guard lock(m_mutex);
  return m_ip;
}

int32_t TcpConnectionBase::Port() const {
  std::lock_guard lock(m_mutex);
  return m_port;
}

std::shared_ptr<ISocketHandle> TcpConnectionBase::MainSocket() const {
  std::lock_guard lock(m_mutex);
  return m_mainSocket;
}

void TcpConnectionBase::SetMainSocket(std::shared_ptr<ISocketHandle> socket) {
  std::lock_guard lock(m_mutex);
  m_mainSocket = std::move(socket);
}

std::shared_ptr<detail::TcpConnection> TcpConnectionBase::CurrentConnection() const {
  std::lock_guard lock(m_mutex);
  return m_connection;
}

void TcpConnectionBase::ReadEndPoint(int fd) {
  SetEndPoint(detail::EndPointText(fd));
}

void TcpConnectionBase::SetEndPoint(const std::string& text) {
  std::string ip;
  int32_t port = -1;
  if (!detail::SplitEndPointText(text, ip, port)) return;
  std::lock_guard lock(m_mutex);
  m_ip = std::move(ip);
  m_port = port;
}

void TcpConnectionBase::TouchTimes() {
  Touch(m_lastReceived);
  Touch(m_lastSent);
}

std::shared_ptr<Stream> TcpConnectionBase::GetStream() {
  throw NotSupportedException("GetStream");
}

// ---- going online ----

std::shared_ptr<DelaySender> TcpConnectionBase::MakeDelaySender(
    const std::shared_ptr<detail::TcpConnection>& connection) {
  auto config = Config();
  auto option = config ? config->GetValue(Keys::DelaySenderProperty()) : std::nullopt;
  if (!option) return nullptr;
  std::weak_ptr<detail::TcpConnection> weakConnection = connection;
  std::weak_ptr<TcpConnectionBase> weakSelf = weak_from_this();
  auto sender = std::make_shared<DelaySender>(
      [weakConnection](std::span<const uint8_t> bytes) {
        auto target = weakConnection.lock();
        if (!target) throw NotConnectedException();
        target->Send(bytes);
      },
      option->QueueLength,
      [weakSelf](std::exception_ptr error) {
        if (auto self = weakSelf.lock()) self->OnDelaySenderError(error);
      });
  sender->SetDelayLength(option->DelayLength);
  return sender;
}

void TcpConnectionBase::GoOnline(std::shared_ptr<detail::TcpConnection> connection) {
  auto delaySender = MakeDelaySender(connection);
  std::shared_ptr<DelaySender> oldSender;
  {
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
    oldSender = std::exchange(m_delaySender, delaySender);
  }
  SafeDispose(oldSender.get());
  m_canSend.store(true);
}

void TcpConnectionBase::BeginReceive(const std::shared_ptr<detail::TcpConnection>& connection,
                                     const std::string& peerClosedText) {
  if (ReceiveType() != Corvane::ReceiveType::Auto) return;
  std::weak_ptr<TcpConnectionBase> weakSelf = weak_from_this();
  connection->StartReceiving(
      peerClosedText,
      [weakSelf](ByteBlock& block) {
        if (auto self = weakSelf.lock()) self->HandleRaw(block);
      },
      [weakSelf](detail::TcpConnection& ended, const std::string& message) {
        if (auto self = weakSelf.lock()) self->BreakOut(ended, message, false);
      });
}

// ---- adapter and receiving ----

void TcpConnectionBase::SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) {
  if (!CanSetDataHandlingAdapter()) {
    throw InvalidOperationException("不允许自由调用SetDataHandlingAdapter进行赋值。");
  }
  SetAdapter(std::move(adapter));
}

void TcpConnectionBase::InstallConfiguredAdapter() {
  auto config = Config();
  auto factory =
      config ? config->GetValue(Keys::DataHandlingAdapterProperty()) : DataHandlingAdapterFactory{};
  SetAdapter(factory ? factory() : std::make_shared<NormalDataHandlingAdapter>());
}

void TcpConnectionBase::SetAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) {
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
  std::weak_ptr<TcpConnectionBase> weakSelf = weak_from_this();
  if (weakSelf.expired()) throw InvalidOperationException("TCP连接必须由std::shared_ptr持有。");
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

void TcpConnectionBase::HandleRaw(ByteBlock& block) {
  Touch(m_lastReceived);
  Guarded("在处理数据时发生错误", [&] {
    if (!m_rawBufferHook.Empty()) {
      auto keep = m_rawBufferHook.Invoke(block);
      if (keep && !*keep) return;
    }
    if (DisposedValue()) return;
    if (UsePlugin()) {
      ByteBlockEventArgs e(&block);
      if (RaisePlugins(&ITcpPlugin::OnReceivingData, &ITcpPlugin::OnReceivingDataAsync, e)) return;
    }
    if (auto adapter = DataHandlingAdapter()) {
      adapter->ReceivedInput(block);
    } else if (auto logger = Logger()) {
      Error(*logger, this, StringResStore::GetDescription(CorvaneStatus::NullDataAdapter));
    }
  });
}

void TcpConnectionBase::HandlePacket(ByteBlock* block, IRequestInfo* request) {
  if (!m_receivedDataHook.Empty()) {
    auto keep = m_receivedDataHook.Invoke(block, request);
    if (keep && !*keep) return;
  }
  if (UsePlugin()) {
    ReceivedDataEventArgs e(block, request);
    RaisePlugins(&ITcpPlugin::OnReceivedData, &ITcpPlugin::OnReceivedDataAsync, e);
    if (e.Handled) return;
  }
  HandleReceivedData(block, request);
  ReportReceivedData(block, request);
}

void TcpConnectionBase::HandleReceivedData(ByteBlock* /*byteBlock*/, IRequestInfo* /*requestInfo*/) {}

// ---- sending ----

std::shared_ptr<Corvane::DataHandlingAdapter> TcpConnectionBase::RequireAdapter() const {
  auto adapter = DataHandlingAdapter();
  if (!adapter) {
    throw ArgumentNullException("DataHandlingAdapter",
                                StringResStore::GetDescription(CorvaneStatus::NullDataAdapter));
  }
  return adapter;
}

void TcpConnectionBase::Send(std::span<const uint8_t> buffer) {
  RequireAdapter()->SendInput(buffer);
}

void TcpConnectionBase::Send(IRequestInfo& requestInfo) {
  if (DisposedValue()) return;
  auto adapter = RequireAdapter();
  if (!adapter->CanSendRequestInfo()) throw NotSupportedException("当前适配器不支持对象发送。");
  adapter->SendInput(requestInfo);
}

void TcpConnectionBase::Send(std::span<const std::span<const uint8_t>> transferBytes) {
  auto adapter = RequireAdapter();
  if (adapter->CanSplicingSend()) return adapter->SendInput(transferBytes);
  ByteBlock block(BufferLength());
  for (auto segment : transferBytes) block.Write(segment);
  adapter->SendInput(std::span<const uint8_t>(block.Buffer(), static_cast<size_t>(block.Length())));
}

void TcpConnectionBase::DefaultSend(std::span<const uint8_t> buffer) {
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

bool TcpConnectionBase::HandleSendingData(std::span<const uint8_t> buffer) {
  if (!UsePlugin()) return true;
  SendingEventArgs e(buffer);
  RaisePlugins(&ITcpPlugin::OnSendingData, &ITcpPlugin::OnSendingDataAsync, e);
  return e.IsPermitOperation;
}

Task<void> TcpConnectionBase::SendAsync(std::span<const uint8_t> buffer) {
  return RunOnPool(
      [self = shared_from_this(), bytes = Copy(buffer)] { self->Send(std::span<const uint8_t>(bytes)); });
}

Task<void> TcpConnectionBase::DefaultSendAsync(std::span<const uint8_t> buffer) {
  return RunOnPool([self = shared_from_this(), bytes = Copy(buffer)] { self->DefaultSend(bytes); });
}

Task<void> TcpConnectionBase::SendAsync(std::shared_ptr<IRequestInfo> requestInfo) {
  return RunOnPool([self = shared_from_this(), requestInfo] {
    if (requestInfo) self->Send(*requestInfo);
  });
}

Task<void> TcpConnectionBase::SendAsync(std::span<const std::span<const uint8_t>> transferBytes) {
  std::vector<uint8_t> joined;
  for (auto segment : transferBytes) joined.insert(joined.end(), segment.begin(), segment.end());
  return RunOnPool([self = shared_from_this(), bytes = std::move(joined)] {
    std::span<const uint8_t> segments[] = {bytes};
    self->Send(std::span<const std::span<const uint8_t>>(segments));
  });
}

void TcpConnectionBase::OnDelaySenderError(std::exception_ptr error) {
  LogError("发送错误", error);
}

// ---- closing ----

void TcpConnectionBase::Close(const std::string& msg) {
  if (!CanSend()) return;
  DisconnectEventArgs e(true, msg);
  e.IsPermitOperation = true;
  RunDisconnecting(e);
  if (!DisposedValue() && !e.IsPermitOperation) return;
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown(kTlsCloseWait)) BreakOut(*connection, msg, true);
}

void TcpConnectionBase::RunDisconnecting(DisconnectEventArgs& e) {
  if (!RaisePlugins(&IDisconnectingPlugin::OnDisconnecting, &IDisconnectingPlugin::OnDisconnectingAsync, e))
    OnDisconnecting(e);
}

void TcpConnectionBase::RunDisconnected(DisconnectEventArgs& e) {
  if (!RaisePlugins(&IDisconnectedPlguin::OnDisconnected, &IDisconnectedPlguin::OnDisconnectedAsync, e))
    OnDisconnected(e);
}

void TcpConnectionBase::BreakOut(detail::TcpConnection& connection, const std::string& message, bool manual) {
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
  Guarded("在事件Disconnected中发生错误。", [&] { DetachFromOwner(); });
  Guarded("在事件Disconnected中发生错误。", [&] { OnBreaking(e); });
  Guarded("在事件Disconnected中发生错误。", [&] { RunDisconnected(e); });
  AfterBreak();
}

void TcpConnectionBase::Dispose(bool disposing) {
  if (DisposedValue()) return;
  if (disposing && CanSend()) {
    DisconnectEventArgs e(true, "Dispose主动断开");
    Guarded("在事件Disconnecting中发生错误。", [&] { RunDisconnecting(e); });
  }
  BaseSocket::Dispose(disposing);
  std::shared_ptr<CorvaneConfig> config;
  std::shared_ptr<Corvane::DataHandlingAdapter> adapter;
  {
    std::lock_guard lock(m_mutex);
    // A shared configuration stays, so that its plugins still see the break.
    if (OwnsConfig()) config = std::move(m_config);
    adapter = std::move(m_adapter);
  }
  if (config && config->PluginsManager()) config->PluginsManager()->Clear();
  SafeDispose(adapter.get());
  auto connection = CurrentConnection();
  if (connection && connection->Shutdown()) BreakOut(*connection, "Dispose主动断开", true);
}

// ---- own events ----

void TcpConnectionBase::OnDisconnecting(DisconnectEventArgs& e) {
  if (!m_disconnecting.Empty())
    Guarded("在事件Disconnecting中发生错误。", [&] { m_disconnecting.Invoke(*this, e); });
}

void TcpConnectionBase::OnDisconnected(DisconnectEventArgs& e) {
  if (!m_disconnected.Empty())
    Guarded("在事件Disconnected中发生错误。", [&] { m_disconnected.Invoke(*this, e); });
}

}  // namespace Corvane
