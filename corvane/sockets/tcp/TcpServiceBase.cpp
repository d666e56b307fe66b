#include <corvane/sockets/tcp/TcpServiceBase.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/internal/TcpConnection.h>
#include <corvane/sockets/internal/TcpListener.h>
#include <corvane/sockets/plugins/IConfigPlugin.h>
#include <corvane/sockets/plugins/IServicePlugin.h>
#include <corvane/sockets/tls/SslOption.h>
#include <corvane/sockets/tls/TlsContext.h>

namespace Corvane {
namespace {

using Keys = CorvaneConfigExtension;
constexpr const char* kDisposedText = "无法重新利用已释放对象";
constexpr const char* kSetupFailed = "接收新连接错误";

asio::ip::tcp::endpoint ToAsio(const IPEndPoint& endPoint) {
  return {asio::ip::make_address(endPoint.Address), static_cast<asio::ip::port_type>(endPoint.Port)};
}

}  // namespace

TcpServiceBase::~TcpServiceBase() {
  // Only releases: the accept loops hold their listeners until these are closed.
  for (const auto& monitor : m_monitors) monitor.Socket()->Close();
}

void TcpServiceBase::LogError(const char* text, std::exception_ptr error) const noexcept {
  try {
    if (auto logger = Logger()) logger->Log(LogType::Error, this, text, std::move(error));
  } catch (...) {
    // A failing logger must not take the service down with it.
  }
}

std::shared_ptr<CorvaneConfig> TcpServiceBase::Config() const {
  std::lock_guard lock(m_mutex);
  return m_config;
}

std::string TcpServiceBase::ServerName() const {
  auto config = Config();
  return config ? config->GetValue(Keys::ServerNameProperty()) : std::string();
}

std::shared_ptr<IContainer> TcpServiceBase::Container() const {
  auto config = Config();
  return config ? config->Container() : nullptr;
}

std::shared_ptr<IPluginsManager> TcpServiceBase::PluginsManager() const {
  auto config = Config();
  return config ? config->PluginsManager() : nullptr;
}

std::vector<NetworkMonitor> TcpServiceBase::Monitors() const {
  std::lock_guard lock(m_mutex);
  return m_monitors;
}

std::string TcpServiceBase::GetDefaultNewID() {
  std::function<std::string()> factory;
  {
    std::lock_guard lock(m_mutex);
    factory = m_getDefaultNewID;
  }
  return factory ? factory() : std::to_string(++m_nextId);
}

// ---- set-up ----

IService& TcpServiceBase::Setup(std::shared_ptr<CorvaneConfig> config) {
  {
    std::lock_guard lock(m_mutex);
    m_config = config;
  }
  LoadConfigWithEvents(*this, config, [&] { LoadConfig(config); });
  return *this;
}

IService& TcpServiceBase::Setup(int32_t port) {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost(port)});
  return Setup(std::move(config));
}

void TcpServiceBase::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("配置文件为空");
  auto option = config->GetValue(Keys::SslOptionProperty());
  auto serviceOption = std::dynamic_pointer_cast<const ServiceSslOption>(option);
  if (option && !serviceOption) throw ArgumentException("SslOption");
  {
    std::lock_guard lock(m_mutex);
    if (auto factory = config->GetValue(Keys::GetDefaultNewIDProperty())) m_getDefaultNewID = factory;
    m_backlog = config->GetValue(Keys::BacklogProperty());
    m_kernelBufferLength = KernelBufferLength(*config);
    m_sslOption = serviceOption;
  }
  m_usePlugin.store(config->IsUsePlugin());
  m_maxCount.store(config->GetValue(Keys::MaxCountProperty()));
  SetBufferLength(config->GetValue(Keys::BufferLengthProperty()));
  m_receiveType.store(config->GetValue(Keys::ReceiveTypeProperty()));
  m_noDelay.store(config->GetValue(Keys::NoDelayProperty()));
  if (!Logger() && config->Container()) SetLogger(Resolve<ILog>(*config->Container()));
  m_useSsl.store(serviceOption != nullptr);
}

// ---- life ----

void TcpServiceBase::RaiseState(bool started, Corvane::ServerState state, std::exception_ptr failure) {
  if (!UsePlugin()) return;
  auto manager = PluginsManager();
  if (!manager) return;
  ServiceStateEventArgs e(state, std::move(failure));
  if (started) {
    manager->Raise(&IServicePlugin::OnStarted, &IServicePlugin::OnStartedAsync,
                   static_cast<IPluginObject&>(*this), e);
  } else {
    manager->Raise(&IServicePlugin::OnStoped, &IServicePlugin::OnStopedAsync,
                   static_cast<IPluginObject&>(*this), e);
  }
}

IService& TcpServiceBase::Start() {
  std::exception_ptr failure;
  std::vector<NetworkMonitor> monitors;
  {
    std::lock_guard life(m_lifeMutex);
    if (ServerState() == Corvane::ServerState::Running) return *this;
    try {
      if (ServerState() == Corvane::ServerState::Disposed) throw InvalidOperationException(kDisposedText);
      auto config = Config();
      auto hosts = config ? config->GetValue(Keys::ListenIPHostsProperty()) : std::vector<IPHost>();
      if (hosts.empty()) throw ArgumentNullException("IPHosts", "IPHosts为空，无法绑定");
      std::shared_ptr<const ServiceSslOption> option;
      {
        std::lock_guard lock(m_mutex);
        option = m_sslOption;
      }
      auto context = option ? TlsContext::ForService(*option) : nullptr;
      if (auto threads = config->GetValue(Keys::ThreadCountProperty()); threads > 0)
        WorkerPool::Default().SetMinimumThreads(static_cast<size_t>(threads));
      monitors = Listen(hosts);
      {
        std::lock_guard lock(m_mutex);
        m_tlsContext = std::move(context);
        m_monitors = monitors;
      }
      m_serverState.store(Corvane::ServerState::Running);
    } catch (...) {
      failure = std::current_exception();
      if (ServerState() != Corvane::ServerState::Disposed)
        m_serverState.store(Corvane::ServerState::Exception);
    }
    std::weak_ptr<TcpServiceBase> weakSelf = weak_from_this();
    for (const auto& monitor : monitors) {
      std::weak_ptr<detail::TcpListener> weakListener = monitor.Socket();
      monitor.Socket()->Start(
          [weakSelf, weakListener](std::shared_ptr<detail::SocketHandle> socket, const std::string& peer) {
            auto self = weakSelf.lock();
            auto listener = weakListener.lock();
            if (self && listener) self->OnAccepted(listener, std::move(socket), peer);
          });
    }
  }
  RaiseState(true, failure ? ServerState() : Corvane::ServerState::Running, failure);
  if (failure) std::rethrow_exception(failure);
  return *this;
}

std::vector<NetworkMonitor> TcpServiceBase::Listen(const std::vector<IPHost>& hosts) {
  if (weak_from_this().expired()) throw InvalidOperationException("TCP服务必须由std::shared_ptr持有。");
  detail::TcpListener::Options options;
  options.NoDelay = m_noDelay.load();
  {
    std::lock_guard lock(m_mutex);
    options.Backlog = m_backlog;
    options.KernelBufferLength = m_kernelBufferLength;
  }
  std::vector<NetworkMonitor> monitors;
  try {
    for (const auto& host : hosts) {
      const auto& endPoint = host.EndPoint();
      if (!endPoint) throw ArgumentNullException("EndPoint", "无法解析监听地址：" + host.Host());
      auto listener = std::make_shared<detail::TcpListener>(ToAsio(*endPoint), options,
                                                            [this](int fd) { PreviewBind(fd); });
      monitors.emplace_back(host, std::move(listener));
    }
  } catch (...) {
    // What this start bound before the failure is released, so a retry can bind again.
    for (const auto& monitor : monitors) monitor.Socket()->Close();
    throw;
  }
  return monitors;
}

void TcpServiceBase::CloseListeners(const std::vector<NetworkMonitor>& monitors) {
  m_socketClients.Exclusive([&] {
    for (const auto& monitor : monitors) monitor.Socket()->Close();
  });
  std::vector<std::shared_ptr<detail::SocketHandle>> pending;
  {
    std::lock_guard lock(m_mutex);
    pending.assign(m_pending.begin(), m_pending.end());
  }
  for (const auto& socket : pending) {
    try {
      socket->Shutdown(SocketShutdown::Both);
    } catch (...) {
      // The peer is gone already; its set-up ends by itself.
    }
  }
}

bool TcpServiceBase::Shutdown(Corvane::ServerState state) {
  std::vector<NetworkMonitor> monitors;
  {
    std::lock_guard life(m_lifeMutex);
    if (ServerState() == Corvane::ServerState::Disposed) return false;
    m_serverState.store(state);
    std::lock_guard lock(m_mutex);
    monitors = std::exchange(m_monitors, {});
  }
  CloseListeners(monitors);
  Clear();
  RaiseState(false, state, nullptr);
  return true;
}

IService& TcpServiceBase::Stop() {
  Shutdown(Corvane::ServerState::Stopped);
  return *this;
}

void TcpServiceBase::Dispose(bool disposing) {
  if (!Shutdown(Corvane::ServerState::Disposed)) return;
  if (auto manager = PluginsManager()) manager->Clear();
  BaseSocket::Dispose(disposing);
}

void TcpServiceBase::Clear() {
  // Each break removes its own entry. The table must not let go of a connection first: its break
  // may be under way on its loop, which reaches it only weakly. One disposed between registering
  // and going online is removed by its set-up.
  for (const auto& client : m_socketClients.GetClients()) SafeDispose(client.get());
}

// ---- accepting ----

void TcpServiceBase::EndPending(const std::shared_ptr<detail::SocketHandle>& socket, bool cancelReservation) {
  if (cancelReservation) m_socketClients.CancelReservation();
  std::lock_guard lock(m_mutex);
  m_pending.erase(socket);
}

void TcpServiceBase::OnAccepted(const std::shared_ptr<detail::TcpListener>& listener,
                                std::shared_ptr<detail::SocketHandle> socket, const std::string& peer) {
  if (DisposedValue() || !listener->Live()) return;  // the socket closes with its last holder
  if (!m_socketClients.Reserve(static_cast<size_t>(std::max(MaxCount(), 0)))) {
    if (auto logger = Logger()) Warning(*logger, this, "连接客户端数量已达到设定最大值");
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_pending.insert(socket);
  }
  std::weak_ptr<TcpServiceBase> weakSelf = weak_from_this();
  std::string id;
  try {
    id = GetDefaultNewID();  // here, so that IDs follow the order of accepting
  } catch (...) {
    LogError(kSetupFailed, std::current_exception());
    return EndPending(socket, true);
  }
  // The set-up runs on the connection's own loop, so a slow handler or handshake never holds up
  // the listener or another connection.
  auto& loop = socket->Loop();
  loop.Post([weakSelf, listener, socket = std::move(socket), peer, id = std::move(id)] {
    if (auto self = weakSelf.lock()) self->SetUpConnection(*listener, socket, peer, id);
  });
}

void TcpServiceBase::SetUpConnection(const detail::TcpListener& listener,
                                     const std::shared_ptr<detail::SocketHandle>& socket,
                                     const std::string& peer, const std::string& proposedId) {
  std::shared_ptr<SocketClient> client;
  bool registered = false;
  bool pending = true;  // holding a reservation and woken by Stop
  auto endPending = [&] {
    if (std::exchange(pending, false)) EndPending(socket, true);
  };
  try {
    client = CreateClient();
    if (!client) throw InvalidOperationException("无法创建连接对象。");
    SocketClient::Settings settings;
    settings.Service = weak_from_this();
    settings.Config = Config();
    settings.Logger = Logger();
    settings.UsePlugin = UsePlugin();
    settings.ReceiveType = m_receiveType.load();
    settings.BufferLength = BufferLength();
    client->Configure(settings);
    client->AttachSocket(socket, peer);
    client->Initialize();
    OperationEventArgs connecting;
    connecting.ID = proposedId;
    client->RunConnecting(connecting);
    // A refused or failed connection gives its slot back before its socket closes, so that a peer
    // that sees the close may come again at once.
    if (!connecting.IsPermitOperation || client->DisposedValue() ||
        (UseSsl() && !Authenticate(*client, listener))) {
      endPending();
      return client->Abandon();
    }
    if (connecting.ID.empty()) throw ArgumentNullException("ID", "连接的ID不能为空。");
    client->SetID(connecting.ID);
    auto added = m_socketClients.TryAdd(
        client, [&] { return listener.Live() && !DisposedValue(); }, true);
    pending = false;
    EndPending(socket, false);
    if (added == SocketClientCollection::AddResult::Refused) return client->Abandon();
    if (added == SocketClientCollection::AddResult::Taken)
      throw CorvaneException("ID=" + connecting.ID + "重复");
    registered = true;
    MsgEventArgs connected("客户端成功连接");
    if (!client->RunConnected(connected)) {
      m_socketClients.TryRemove(*client);
      return client->Abandon();
    }
    client->StartReceiving();
  } catch (...) {
    auto error = std::current_exception();
    endPending();
    LogError(kSetupFailed, error);
    if (!client) return;  // the socket closes with its last holder
    if (registered) {
      client->BreakOutForSetupFailure(ExceptionMessage(error));
    } else {
      client->Abandon();
    }
  }
}

bool TcpServiceBase::Authenticate(SocketClient& client, const detail::TcpListener& listener) {
  std::shared_ptr<const TlsContext> context;
  {
    std::lock_guard lock(m_mutex);
    context = m_tlsContext;
  }
  try {
    client.Authenticate(std::move(context), std::chrono::steady_clock::now() + HandshakeTimeout());
    return true;
  } catch (...) {
    auto error = std::current_exception();
    // A handshake cut short by Stop, Dispose or the connection's own Dispose is no peer's fault.
    if (listener.Live() && !client.DisposedValue()) {
      try {
        OnAuthenticatingError(error);
      } catch (...) {
        LogError(kSetupFailed, std::current_exception());
      }
    }
    return false;
  }
}

// ---- by ID ----

void TcpServiceBase::ResetID(const std::string& oldID, const std::string& newID) {
  if (oldID.empty()) throw ArgumentException("“oldID”不能为 null 或空。", "oldID");
  if (newID.empty()) throw ArgumentException("“newID”不能为 null 或空。", "newID");
  if (oldID == newID) return;
  std::shared_ptr<ISocketClient> client;
  if (!m_socketClients.TryGetSocketClient(oldID, client)) throw ClientNotFindException(oldID);
  client->ResetID(newID);
}

void TcpServiceBase::Send(const std::string& id, std::span<const uint8_t> buffer) {
  std::shared_ptr<ISocketClient> client;
  if (!m_socketClients.TryGetSocketClient(id, client)) throw ClientNotFindException(id);
  client->Send(buffer);
}

Task<void> TcpServiceBase::SendAsync(const std::string& id, std::span<const uint8_t> buffer) {
  std::shared_ptr<ISocketClient> client;
  if (!m_socketClients.TryGetSocketClient(id, client)) throw ClientNotFindException(id);
  return client->SendAsync(buffer);
}

void TcpServiceBase::Send(const std::string& id, IRequestInfo& requestInfo) {
  std::shared_ptr<ISocketClient> client;
  if (!m_socketClients.TryGetSocketClient(id, client)) throw ClientNotFindException(id);
  client->Send(requestInfo);
}

Task<void> TcpServiceBase::SendAsync(const std::string& id, std::shared_ptr<IRequestInfo> requestInfo) {
  std::shared_ptr<ISocketClient> client;
  if (!m_socketClients.TryGetSocketClient(id, client)) throw ClientNotFindException(id);
  return client->SendAsync(std::move(requestInfo));
}

}  // namespace Corvane
