#include <corvane/sockets/tcp/TcpConnectionBase.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/BlockingScope.h>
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
#include <corvane/sockets/internal/ConnectionStream.h>
#include <corvane/sockets/internal/OrderedSends.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>

namespace Corvane {
namespace {

using Keys = CorvaneConfigExtension;
// How long a local close waits to send the TLS close_notify.
constexpr std::chrono::milliseconds kTlsCloseWait{1000};
constexpr const char* kStreamNeedsNone = "接收类型为Auto时，数据由接收循环读取，不能使用GetStream。";

std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

TcpConnectionBase::TcpConnectionBase()
    : m_protocol(Corvane::Protocol::TCP()), m_asyncSends(std::make_unique<detail::OrderedSends>()) {}

// Only releases: a live connection is shut down so that its loop lets go of it.
TcpConnectionBase::~TcpConnectionBase() {
  if (m_connection) m_connection->Shutdown();
}

void TcpConnectionBase::LogError(const char* text, std::exception_ptr error) const noexcept {
  try {
    if (auto logger = Logger()) logger->Log(LogType::Error, this, text, std::move(error));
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

bool TcpConnectionBase::ReceiveInPlace(const std::function<bool()>& done, Clock::time_point deadline) {
  auto connection = CurrentConnection();
  return connection && connection->ReceiveInPlace(done, deadline);
}

void TcpConnectionBase::InterruptReceiveInPlace() {
  if (auto connection = CurrentConnection()) connection->InterruptReceiveInPlace();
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
  if (ReceiveType() != Corvane::ReceiveType::None) throw InvalidOperationException(kStreamNeedsNone);
  std::lock_guard lock(m_mutex);
  if (!CanSend() || !m_connection) throw NotConnectedException();
  if (!m_stream) {
    std::weak_ptr<TcpConnectionBase> weakSelf = weak_from_this();
    std::weak_ptr<detail::TcpConnection> weakConnection = m_connection;
    m_stream = std::make_shared<detail::ConnectionStream>(
        m_connection, [weakSelf, weakConnection](std::span<const uint8_t> bytes) {
          auto self = weakSelf.lock();
          auto connection = weakConnection.lock();
          if (!self || !connection) throw NotConnectedException();
          std::shared_ptr<DelaySender> delaySender;
          {
            std::lock_guard fields(self->m_mutex);
            if (self->m_connection == connection) delaySender = self->m_delaySender;
          }
          self->WriteRaw(connection, delaySender, bytes);
        });
  }
  return m_stream;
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
        if (auto self = weakSelf.lock()) self->OnDelaySenderError(std::move(error));
      });
  sender->SetDelayLength(option->DelayLength);
  return sender;
}

void TcpConnectionBase::GoOnline(const std::shared_ptr<detail::TcpConnection>& connection) {
  auto delaySender = MakeDelaySender(connection);
  if (delaySender) {
    // A shutdown asked for from outside (TryShutdown) writes what the sender holds first.
    connection->Socket()->SetBeforeShutdown([weakSender = std::weak_ptr<DelaySender>(delaySender)] {
      if (auto sender = weakSender.lock()) sender->Flush(kFlushTimeout);
    });
  }
  std::shared_ptr<DelaySender> oldSender;
  {
    std::lock_guard lock(m_mutex);
    m_connection = connection;
    m_lastConnection = connection;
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
  std::weak_ptr<TcpConnectionBase> weakSelf = weak_from_this();
  if (weakSelf.expired()) throw InvalidOperationException("TCP连接必须由std::shared_ptr持有。");
  // Bound first: an adapter that serves another connection is refused before anything of it changes.
  adapter->OnLoaded(std::weak_ptr<ITcpClientBase>(shared_from_this()));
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
  adapter->SetReceivedCallBack([weakSelf](ByteBlock* block, IRequestInfo* request) {
    if (auto self = weakSelf.lock()) self->HandlePacket(block, request);
  });
  adapter->SetSendCallBack([weakSelf](std::span<const uint8_t> bytes) {
    auto self = weakSelf.lock();
    if (!self) throw NotConnectedException();
    self->DefaultSend(bytes);
  });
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
  std::shared_ptr<detail::TcpConnection> connection;
  std::shared_ptr<DelaySender> delaySender;
  {
    std::lock_guard lock(m_mutex);
    connection = m_connection;
    delaySender = m_delaySender;
  }
  if (!CanSend() || !connection) throw NotConnectedException();
  if (!HandleSendingData(buffer)) return;
  WriteRaw(connection, delaySender, buffer);
}

void TcpConnectionBase::WriteRaw(const std::shared_ptr<detail::TcpConnection>& connection,
                                 const std::shared_ptr<DelaySender>& delaySender,
                                 std::span<const uint8_t> buffer) {
  if (!delaySender) {
    connection->Send(buffer);
  } else if (buffer.size() < kBigDataBoundary) {
    delaySender->Send(QueueDataBytes(Copy(buffer)));
  } else {
    delaySender->SendDirect(buffer);
  }
  Touch(m_lastSent);
}

bool TcpConnectionBase::FlushSends(std::chrono::milliseconds timeout) {
  std::shared_ptr<DelaySender> delaySender;
  {
    std::lock_guard lock(m_mutex);
    delaySender = m_delaySender;
  }
  return !delaySender || delaySender->Flush(timeout);
}

bool TcpConnectionBase::HandleSendingData(std::span<const uint8_t> buffer) {
  if (!UsePlugin()) return true;
  SendingEventArgs e(buffer);
  RaisePlugins(&ITcpPlugin::OnSendingData, &ITcpPlugin::OnSendingDataAsync, e);
  return e.IsPermitOperation;
}

Task<void> TcpConnectionBase::SendInOrder(SendCheck check, std::function<void(TcpConnectionBase&)> send) {
  if (check == SendCheck::Request && DisposedValue()) return CompletedTask();
  if (check != SendCheck::Raw) {
    auto adapter = RequireAdapter();
    if (check == SendCheck::Request && !adapter->CanSendRequestInfo())
      throw NotSupportedException("当前适配器不支持对象发送。");
  }
  if (!CanSend()) throw NotConnectedException();
  return m_asyncSends->Post([self = shared_from_this(), send = std::move(send)] { send(*self); });
}

Task<void> TcpConnectionBase::SendAsync(std::span<const uint8_t> buffer) {
  return SendInOrder(SendCheck::Framed,
                     [bytes = Copy(buffer)](TcpConnectionBase& self) { self.Send(bytes); });
}

Task<void> TcpConnectionBase::DefaultSendAsync(std::span<const uint8_t> buffer) {
  return SendInOrder(SendCheck::Raw,
                     [bytes = Copy(buffer)](TcpConnectionBase& self) { self.DefaultSend(bytes); });
}

Task<void> TcpConnectionBase::SendAsync(std::shared_ptr<IRequestInfo> requestInfo) {
  if (!requestInfo) throw ArgumentNullException("requestInfo");
  return SendInOrder(SendCheck::Request, [requestInfo](TcpConnectionBase& self) { self.Send(*requestInfo); });
}

Task<void> TcpConnectionBase::SendAsync(std::span<const std::span<const uint8_t>> transferBytes) {
  std::vector<std::vector<uint8_t>> copies;
  copies.reserve(transferBytes.size());
  for (auto segment : transferBytes) copies.push_back(Copy(segment));
  return SendInOrder(SendCheck::Framed, [copies = std::move(copies)](TcpConnectionBase& self) {
    std::vector<std::span<const uint8_t>> segments(copies.begin(), copies.end());
    self.Send(std::span<const std::span<const uint8_t>>(segments));
  });
}

void TcpConnectionBase::OnDelaySenderError(std::exception_ptr error) {
  LogError("发送错误", std::move(error));
}

// ---- closing ----

void TcpConnectionBase::Close(const std::string& msg) {
  if (!CanSend()) return;
  DisconnectEventArgs e(true, msg);
  e.IsPermitOperation = true;
  RunDisconnecting(e);
  if (!DisposedValue() && !e.IsPermitOperation) return;
  auto connection = CurrentConnection();
  if (!connection) return;
  FlushSends();
  if (connection->Shutdown(kTlsCloseWait)) BreakOut(*connection, msg, true);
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
  std::unique_lock lock(SyncRoot(), std::try_to_lock);
  if (!lock) {
    // A Connect may hold the lock through its handshake; meanwhile the loop serves its other
    // connections with another thread.
    BlockingScope blocking;
    lock.lock();
  }
  std::shared_ptr<Corvane::DataHandlingAdapter> adapter;
  std::shared_ptr<DelaySender> delaySender;
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard fields(m_mutex);
    if (m_connection.get() != &connection) return;  // reported already, or an old connection
    m_canSend.store(false);
    m_connection.reset();
    adapter = std::move(m_adapter);
    delaySender = std::move(m_delaySender);
    stream = std::move(m_stream);
  }
  SafeDispose(delaySender.get());
  SafeDispose(stream.get());
  SafeDispose(adapter.get());
  detail::HandlerScope handler;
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
  EndForDispose();
}

void TcpConnectionBase::ShutdownMainSocket() noexcept {
  try {
    if (auto socket = MainSocket()) socket->Shutdown(SocketShutdown::Both);
  } catch (...) {
    // Not connected (yet): the connect finds the socket shut down.
  }
}

// Whoever reaches the break first under SyncRoot reports it, so taking part waits for a break
// that another thread is reporting. From inside a handler of any connection, a connection that
// someone else ended is left to them: their handler may be waiting for this one.
void TcpConnectionBase::EndForDispose() {
  const bool inHandler = detail::HandlerScope::Active();
  auto connection = CurrentConnection();
  const bool ended = connection && connection->Shutdown();
  // Cuts short a connect or a TLS handshake under way, which the break cannot reach: it has no
  // connection yet.
  if (!connection) ShutdownMainSocket();
  if (ended || !inHandler) {
    std::lock_guard lock(SyncRoot());
    // A connect that held SyncRoot may have brought a connection online meanwhile.
    if (auto current = CurrentConnection()) {
      current->Shutdown();
      BreakOut(*current, "Dispose主动断开", true);
    }
  }
  std::shared_ptr<detail::TcpConnection> last;
  {
    std::lock_guard lock(m_mutex);
    last = m_lastConnection.lock();
  }
  if (last && !inHandler) last->WaitUntilQuiet();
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
