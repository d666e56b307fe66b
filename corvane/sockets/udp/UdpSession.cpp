/*
 * Runs a UDP session: datagrams read on an I/O loop thread go up through an adapter to callbacks
 * and plugins, and sends go down through the same adapter to sendto. UdpChannel owns the
 * descriptor and its receive handler, while UdpSessionBase owns the configuration, the adapter and
 * the life cycle. Setup must come before a Start that binds, because Start takes the bind host
 * from the configuration. m_lifeMutex orders Start, Stop and Dispose, and m_mutex guards short
 * reads and swaps of the shared members. Stop and Dispose hold neither while they wait for a
 * running handler, since that handler may need both.
 */
#include <corvane/sockets/udp/UdpSession.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include <asio/ip/udp.hpp>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/adapters/NormalUdpDataHandlingAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/plugins/IConfigPlugin.h>
#include <corvane/sockets/plugins/IServicePlugin.h>
#include <corvane/sockets/plugins/IUdpSessionPlugin.h>
#include <corvane/sockets/udp/UdpEndPoints.h>

namespace Corvane {

namespace {

// The UDP length field has 16 bits, so a block of this size takes a full datagram without cutting
// it.
constexpr int32_t kDatagramSize = 65536;
// Datagrams read per wake-up, so that one busy session cannot hold a loop thread for ever.
constexpr int kReceiveBatch = 64;
// Upper bound of one wait for send room; the send is tried again after it.
constexpr int kSendPollMs = 100;

const char* const kDisposedText = "无法重新利用已释放对象";
const char* const kNoDefaultEndPoint = "默认终结点为空";

[[noreturn]] void ThrowSystemError(int error) {
  throw CorvaneException(std::generic_category().message(error));
}

void SetOption(int fd, int level, int name, int value) {
  if (::setsockopt(fd, level, name, &value, sizeof value) != 0) ThrowSystemError(errno);
}

// Errors after which the descriptor can never deliver again.
bool IsUnusable(int error) {
  return error == EBADF || error == ENOTSOCK || error == EINVAL || error == EFAULT;
}

}  // namespace

namespace detail {

/// The socket of a session, shared by the session, its senders and its receive handler. The
/// descriptor is closed under the exclusive lock, so no sender or reader ever uses a number that
/// the system has handed out again; raw system calls run under the shared lock.
class UdpChannel : public std::enable_shared_from_this<UdpChannel> {
 public:
  UdpChannel(IoLoop& loop, asio::ip::udp::socket socket) : m_loop(loop), m_socket(std::move(socket)) {}

  /// The host the socket was bound to; none for an unbound socket. Set before the channel is shared.
  const std::optional<IPHost>& Host() const { return m_host; }
  void SetHost(IPHost host) { m_host = std::move(host); }
  ~UdpChannel() { Close(); }

  /// Runs `call(fd)` with the descriptor held open; false when it is closed.
  template <class Call>
  bool WithHandle(Call&& call) {
    // Shared, so senders and the reader run side by side. `call` must not close or re-arm the
    // channel: both take this mutex exclusively and would wait for the caller itself.
    std::shared_lock lock(m_fdMutex);
    // Checked under the lock: a socket found open here stays open until `call` returns.
    if (m_closed.load()) return false;
    call(m_socket.native_handle());
    return true;
  }

  void StartReceive(std::weak_ptr<UdpSessionBase> session) {
    // The session is set before the first wait is armed, because the handler can run on the loop
    // thread at once.
    m_session = std::move(session);
    Arm();
  }

  /// Closes the descriptor and waits until the receive handler has left, unless called from it.
  /// True when no handler is left inside (false only when called from the handler itself).
  bool Close() {
    {
      std::unique_lock lock(m_fdMutex);
      // The first caller closes the socket; later ones go straight on to the wait below.
      if (!m_closed.exchange(true)) {
        asio::error_code ignored;
        m_socket.close(ignored);  // aborts a pending wait
      }
    }
    // The descriptor lock is released by now. A running handler may still ask for it in WithHandle
    // or Arm, and waiting with it held would block both sides for good.
    std::unique_lock lock(m_activeMutex);
    m_idle.wait(lock,
                [&] { return m_receiver == std::thread::id() || m_receiver == std::this_thread::get_id(); });
    return m_receiver == std::thread::id();
  }

 private:
  void Arm() {
    // Exclusive, since starting an operation changes the socket object, which asio does not guard
    // against use from several threads. Close takes the same lock, so it either keeps this wait
    // from starting or aborts it.
    std::unique_lock lock(m_fdMutex);
    if (m_closed.load()) return;
    // A one-byte peek rather than async_wait, which can sleep through a datagram that came just
    // before it (the reactor is edge-triggered and retries only operations it may try at once).
    m_socket.async_receive(asio::buffer(&m_peekByte, 1), asio::socket_base::message_peek,
                           m_loop.Bind([self = shared_from_this()](const asio::error_code& error, size_t) {
                             // The captured pointer keeps the channel alive until the wait ends,
                             // even after the session has let go of it.
                             self->OnReadable(error);
                           }));
  }

  /// Marks the receive handler active on this thread for its scope.
  class Receiving {
   public:
    explicit Receiving(UdpChannel& channel) : m_channel(channel) {
      std::lock_guard lock(channel.m_activeMutex);
      // Close compares this id with its own thread to recognise a call made from within the
      // handler, where waiting would never end.
      channel.m_receiver = std::this_thread::get_id();
    }
    ~Receiving() {
      std::lock_guard lock(m_channel.m_activeMutex);
      m_channel.m_receiver = std::thread::id();
      m_channel.m_idle.notify_all();
    }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;

   private:
    UdpChannel& m_channel;
  };

  void OnReadable(const asio::error_code& error) {
    // Declared before `session`, thus destroyed after it. If this handler holds the last
    // reference, the session's destructor calls Close on this very thread, and Close must still
    // find the mark to return without waiting.
    Receiving receiving(*this);
    auto session = m_session.lock();
    // A session that is gone ends the receiving: nothing is armed again.
    if (!session) return;
    if (error == asio::error::operation_aborted || m_closed.load())
      return End(*session, error ? error.message() : "Operation canceled");
    // The peek has taken a pending error, such as a port-unreachable report: log it, keep receiving.
    if (error) session->LogError(error.message());
    // With 100 datagrams queued and no more arriving, the first wake-up handles 64 and arms again;
    // the second handles 36, and its 37th receive finds the queue empty.
    for (int i = 0; i < kReceiveBatch; ++i) {
      auto outcome = ReceiveOne(*session);
      if (outcome == Outcome::Ended) return;
      if (outcome == Outcome::Drained) break;
    }
    // Dropped before arming: if this was the last reference, the destructor closes the channel
    // here and Arm then does nothing.
    session.reset();
    Arm();
  }

  // Handled asks for the next datagram, Drained arms the wait again, and Ended leaves the handler
  // without arming.
  enum class Outcome { Handled, Drained, Ended };

  Outcome ReceiveOne(UdpSessionBase& session) {
    ByteBlock block(kDatagramSize);
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t count = -1;
    int error = 0;
    bool open = WithHandle([&](int fd) {
      do {
        // The peek left the datagram in the queue, so this call is the one that removes it.
        // MSG_DONTWAIT keeps the loop thread from blocking once the queue is empty.
        count = ::recvfrom(fd, block.Buffer(), kDatagramSize, MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
      } while (count < 0 && errno == EINTR);
      // errno is saved at once, before unlocking or logging can overwrite it.
      error = count < 0 ? errno : 0;
    });
    if (!open) return End(session, "Operation canceled"), Outcome::Ended;
    if (count < 0) {
      if (error == EAGAIN || error == EWOULDBLOCK) return Outcome::Drained;
      if (IsUnusable(error)) return End(session, std::generic_category().message(error)), Outcome::Ended;
      session.LogError(
          std::generic_category().message(error));  // e.g. an ICMP port-unreachable reply: keep receiving
      return Outcome::Handled;
    }
    // A count of 0 is a valid empty datagram, not an end of stream, and is passed on too.
    block.SetLength(count);
    // Called with the descriptor lock released, so that code run for the datagram can stop the
    // session, which takes that lock exclusively.
    session.HandleBuffer(detail::FromSockAddr(from), block);
    return Outcome::Handled;
  }

  void End(UdpSessionBase& session, const std::string& message) { session.LogError(message); }

  IoLoop& m_loop;
  std::optional<IPHost> m_host;
  std::shared_mutex m_fdMutex;
  asio::ip::udp::socket m_socket;
  std::atomic<bool> m_closed{false};
  uint8_t m_peekByte = 0;  // only the loop's readiness wait writes it
  // Weak, because a pending wait owns the channel: a strong pointer would keep the session alive
  // for as long as it listens.
  std::weak_ptr<UdpSessionBase> m_session;
  std::mutex m_activeMutex;
  std::condition_variable m_idle;
  std::thread::id m_receiver;  // the thread inside OnReadable, if any
};

}  // namespace detail

namespace {

// Opens an unbound socket on one of the shared loops. The caller picks the address family, which
// is fixed once the socket is open.
std::shared_ptr<detail::UdpChannel> OpenChannel(asio::ip::udp protocol) {
  auto& loop = detail::IoLoops::Default().Next();
  asio::ip::udp::socket socket(loop.Context());
  asio::error_code error;
  socket.open(protocol, error);
  if (error) throw CorvaneException(error.message());
  return std::make_shared<detail::UdpChannel>(loop, std::move(socket));
}

}  // namespace

// The IPv4 socket exists from the start, so a session without a bind host has a descriptor to send
// from.
UdpSessionBase::UdpSessionBase() : m_channel(OpenChannel(asio::ip::udp::v4())), m_protocol(Protocol::UDP()) {}

UdpSessionBase::~UdpSessionBase() {
  // The pointer is empty after Stop or Dispose, which have moved the channel to m_draining.
  if (m_channel) m_channel->Close();
}

Corvane::Protocol UdpSessionBase::Protocol() const {
  std::lock_guard lock(m_mutex);
  return m_protocol;
}

void UdpSessionBase::SetProtocol(Corvane::Protocol protocol) {
  std::lock_guard lock(m_mutex);
  m_protocol = std::move(protocol);
}

std::shared_ptr<IContainer> UdpSessionBase::Container() const {
  auto config = Config();
  return config ? config->Container() : nullptr;
}

std::shared_ptr<IPluginsManager> UdpSessionBase::PluginsManager() const {
  auto config = Config();
  return config ? config->PluginsManager() : nullptr;
}

std::shared_ptr<CorvaneConfig> UdpSessionBase::Config() const {
  // The pointer is copied under the lock and used without it, so the object stays alive for the
  // caller even if Setup replaces it meanwhile.
  std::lock_guard lock(m_mutex);
  return m_config;
}

std::string UdpSessionBase::ServerName() const {
  auto config = Config();
  return config ? config->GetValue(CorvaneConfigExtension::ServerNameProperty()) : std::string();
}

std::optional<IPHost> UdpSessionBase::RemoteIPHost() const {
  std::lock_guard lock(m_mutex);
  return m_remoteIPHost;
}

std::shared_ptr<UdpDataHandlingAdapter> UdpSessionBase::DataHandlingAdapter() const {
  std::lock_guard lock(m_mutex);
  return m_adapter;
}

std::optional<UdpMonitor> UdpSessionBase::Monitor() const {
  auto channel = Channel();
  if (!channel) return std::nullopt;
  // The host is what was asked for, the endpoint what the system reports: after a bind to port 0
  // the endpoint carries the port really given. It keeps its default when the channel is closed or
  // getsockname fails.
  UdpMonitor monitor{channel->Host(), {}};
  channel->WithHandle([&](int fd) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        (local.ss_family == AF_INET || local.ss_family == AF_INET6))
      monitor.EndPoint = detail::ToIPEndPoint(detail::FromSockAddr(local));
  });
  return monitor;
}

std::shared_ptr<detail::UdpChannel> UdpSessionBase::Channel() const {
  std::lock_guard lock(m_mutex);
  return m_channel;
}

// ---- set-up ----

IUdpSession& UdpSessionBase::Setup(std::shared_ptr<CorvaneConfig> config) {
  {
    // Stored before loading, because SetDataHandlingAdapter reads the package size back through
    // Config().
    std::lock_guard lock(m_mutex);
    m_config = config;
  }
  LoadConfigWithEvents(*this, config, [&] { LoadConfig(config); });
  return *this;
}

IUdpSession& UdpSessionBase::Setup(int32_t port) {
  auto config = std::make_shared<CorvaneConfig>();
  SetBindIPHost(*config, IPHost(port));
  return Setup(std::move(config));
}

void UdpSessionBase::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("配置文件为空");
  SetLogger(config->Container() ? Resolve<ILog>(*config->Container()) : nullptr);
  {
    std::lock_guard lock(m_mutex);
    m_remoteIPHost = config->GetValue(CorvaneConfigExtension::RemoteIPHostProperty());
  }
  SetBufferLength(config->GetValue(CorvaneConfigExtension::BufferLengthProperty()));
  m_usePlugin.store(config->IsUsePlugin());
  // A session that forbids replacing its adapter gets none from the configuration either; without
  // this check the call below would throw.
  if (!CanSetDataHandlingAdapter()) return;
  auto factory = config->GetValue(CorvaneConfigExtension::UdpDataHandlingAdapterProperty());
  SetDataHandlingAdapter(factory ? factory() : std::make_shared<NormalUdpDataHandlingAdapter>());
}

void UdpSessionBase::SetDataHandlingAdapter(std::shared_ptr<UdpDataHandlingAdapter> adapter) {
  if (!CanSetDataHandlingAdapter())
    throw InvalidOperationException("不允许自由调用SetDataHandlingAdapter进行赋值。");
  if (!adapter) throw ArgumentNullException("adapter");
  // The callbacks hold the session weakly: the session owns the adapter, so a strong pointer would
  // form a cycle and neither would be freed.
  std::weak_ptr<UdpSessionBase> weak = weak_from_this();
  // Bound first: an adapter that serves another session is refused before anything of it changes.
  adapter->OnLoaded(weak);
  if (auto config = Config()) {
    // No configured size leaves the adapter's own limit in place.
    if (auto size = config->GetValue(CorvaneConfigExtension::MaxPackageSizeProperty()))
      adapter->SetMaxPackageSize(*size);
  }
  adapter->SetReceivedCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint& remote, ByteBlock* block, IRequestInfo* request) {
        if (auto self = weak.lock()) self->PrivateHandleReceivedData(remote, block, request);
      });
  // The way down: what the adapter emits goes to DefaultSend, which uses the socket without
  // passing the adapter again. A datagram without a target is refused.
  adapter->SetSendCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint& endPoint, std::span<const uint8_t> datagram) {
        auto self = weak.lock();
        if (!self) return;
        if (!endPoint) throw ArgumentNullException("endPoint");
        self->DefaultSend(detail::ToIPEndPoint(*endPoint), datagram);
      });
  // Published last, so that other threads do not pick up an adapter whose callbacks are still
  // missing.
  std::lock_guard lock(m_mutex);
  m_adapter = std::move(adapter);
}

// ---- life ----

IUdpSession& UdpSessionBase::Start() {
  // Kept so that the state event is raised before the exception reaches the caller, and after the
  // life lock is released.
  std::exception_ptr failure;
  {
    std::lock_guard life(m_lifeMutex);
    const auto state = ServerState();
    // A second Start while running opens no socket and raises no event.
    if (state == Corvane::ServerState::Running) return *this;
    try {
      if (state == Corvane::ServerState::Disposed) throw InvalidOperationException(kDisposedText);
      // A failed start may have left a bound socket: begin as from None, with a fresh one.
      if (state == Corvane::ServerState::Exception) SwapChannel(OpenChannel(asio::ip::udp::v4()));
      auto config = Config();
      auto bind = config ? config->GetValue(CorvaneConfigExtension::BindIPHostProperty()) : std::nullopt;
      if (bind) {
        OpenBound(*bind);
        // Checked after binding, so a refusal leaves a bound socket in the session. The state is
        // then Exception, and the next Start swaps that socket for a fresh one.
        if (config->GetValue(CorvaneConfigExtension::ReceiveTypeProperty()) != ReceiveType::Auto)
          throw NotSupportedException("UDP中只支持Auto模式");
      }
      // Running before the first datagram is handled, so a reply to it is not dropped.
      m_serverState.store(Corvane::ServerState::Running);
      // A session without a bind host arms no receive; it just sends.
      if (auto channel = Channel(); bind && channel) channel->StartReceive(weak_from_this());
    } catch (...) {
      failure = std::current_exception();
      // Disposed is final, so a failed start must not overwrite it.
      if (ServerState() != Corvane::ServerState::Disposed)
        m_serverState.store(Corvane::ServerState::Exception);
    }
  }
  // Runs without the life lock, so that a plugin can call Stop or Start from its handler.
  RaiseState(failure ? ServerState() : Corvane::ServerState::Running, failure, true);
  if (failure) std::rethrow_exception(failure);
  return *this;
}

// Builds and binds the new channel aside and swaps it in at the end. A failure on the way throws,
// closes the new socket along with the local pointer and leaves the session's channel as it was.
void UdpSessionBase::OpenBound(const IPHost& host) {
  const auto& endPoint = host.EndPoint();
  if (!endPoint) throw ArgumentException("BindIPHost", "BindIPHost");
  const sockaddr_storage address = detail::ToSockAddr(*endPoint);
  auto channel = OpenChannel(address.ss_family == AF_INET6 ? asio::ip::udp::v6() : asio::ip::udp::v4());
  // Start has just found the bind host in the configuration, so a pointer is expected here and not
  // tested again.
  auto config = Config();
  const std::optional<int32_t> kernelBufferLength = KernelBufferLength(*config);
  int bindError = 0;
  channel->WithHandle([&](int fd) {
    if (kernelBufferLength) {
      SetOption(fd, SOL_SOCKET, SO_RCVBUF, *kernelBufferLength);
      SetOption(fd, SOL_SOCKET, SO_SNDBUF, *kernelBufferLength);
    }
    SetOption(fd, SOL_SOCKET, SO_BROADCAST,
              config->GetValue(CorvaneConfigExtension::EnableBroadcastProperty()));
    // Must precede bind, which is where this option takes effect.
    if (config->GetValue(CorvaneConfigExtension::ReuseAddressProperty()))
      SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    // The last step before the bind, with the options above already set. It runs inside
    // WithHandle, so it must not close the channel.
    PreviewBind(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), detail::SockAddrLength(address)) != 0)
      bindError = errno;
  });
  if (bindError) ThrowSystemError(bindError);
  channel->SetHost(host);
  SwapChannel(std::move(channel));
}

// Only for a socket that no handler uses: the constructor's, or one a failed start left.
void UdpSessionBase::SwapChannel(std::shared_ptr<detail::UdpChannel> channel) {
  std::shared_ptr<detail::UdpChannel> old;
  {
    // The pointer swap alone needs m_mutex; the old channel is closed outside it because Close may
    // wait.
    std::lock_guard lock(m_mutex);
    old = std::exchange(m_channel, std::move(channel));
  }
  if (old) old->Close();
}

void UdpSessionBase::ReleaseChannel() {
  std::lock_guard lock(m_mutex);
  // The move leaves m_channel empty, so Channel() gives null until a later Start binds again.
  if (m_channel) m_draining.push_back(std::move(m_channel));
}

void UdpSessionBase::CloseReleased() {
  // A channel stopped from inside its own handler still has that handler running; later releases
  // from other threads wait for it too, so that no handler outlives Stop or Dispose.
  std::vector<std::shared_ptr<detail::UdpChannel>> closing;
  {
    // Works on a copy: a handler that is being waited for may need m_mutex, for instance to fetch
    // the adapter, so Close must run without it.
    std::lock_guard lock(m_mutex);
    closing = m_draining;
  }
  std::vector<std::shared_ptr<detail::UdpChannel>> left;
  for (auto& channel : closing) {
    // Collects the channels whose handler has left. If a plugin calls Stop while a datagram is
    // being handled, Close returns false and the channel stays in m_draining, so a later Dispose
    // on another thread waits for it.
    if (channel->Close()) left.push_back(channel);
  }
  std::lock_guard lock(m_mutex);
  std::erase_if(m_draining, [&](const auto& channel) {
    return std::find(left.begin(), left.end(), channel) != left.end();
  });
}

IUdpSession& UdpSessionBase::Stop() {
  {
    // Covers the change of state but not the wait in CloseReleased, since the handler waited for
    // may itself call Stop.
    std::lock_guard life(m_lifeMutex);
    if (ServerState() == Corvane::ServerState::Disposed) return *this;
    ReleaseChannel();
    m_serverState.store(Corvane::ServerState::Stopped);
  }
  CloseReleased();
  RaiseState(Corvane::ServerState::Stopped, nullptr, false);
  return *this;
}

void UdpSessionBase::Dispose(bool disposing) {
  bool ending = false;
  {
    std::lock_guard life(m_lifeMutex);
    // The exchange lets one call win, so the channel is released and the event raised once. With
    // `disposing` false the state stays untouched and just the base class runs.
    ending =
        disposing && m_serverState.exchange(Corvane::ServerState::Disposed) != Corvane::ServerState::Disposed;
    if (ending) ReleaseChannel();
  }
  if (ending) {
    CloseReleased();
    RaiseState(Corvane::ServerState::Disposed, nullptr, false);
  }
  BaseSocket::Dispose(disposing);
}

// `started` picks the event, not the outcome: a failed start also arrives at OnStarted, with its
// state and exception in the arguments.
void UdpSessionBase::RaiseState(Corvane::ServerState state, std::exception_ptr failure, bool started) {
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

// ---- receiving ----

void UdpSessionBase::HandleBuffer(const UdpEndPoint& endPoint, ByteBlock& block) {
  // Updated on arrival, so a datagram that a callback drops below counts too.
  m_lastReceivedTime.store(std::chrono::steady_clock::now());
  try {
    // A missing answer counts as true; an explicit false drops the datagram before the adapter
    // sees it.
    if (m_onHandleRawBuffer.Invoke(block).value_or(true) == false) return;
    if (DisposedValue()) return;
    auto adapter = DataHandlingAdapter();
    if (!adapter) return LogError(StringResStore::GetDescription(CorvaneStatus::NullDataAdapter));
    adapter->ReceivedInput(endPoint, block);
  } catch (...) {
    // An exception must not escape into the loop thread: the bad datagram is logged and receiving
    // goes on with the next.
    LogError("在处理数据时发生错误", std::current_exception());
  }
}

// Offers what the adapter has unpacked in three steps: the received-data callback, then the
// plugins, then HandleReceivedData. The callback ends the chain with false, a plugin by setting
// Handled.
void UdpSessionBase::PrivateHandleReceivedData(const UdpDataHandlingAdapter::EndPoint& remote,
                                               ByteBlock* block, IRequestInfo* request) {
  if (m_onHandleReceivedData.Invoke(block, request).value_or(true) == false) return;
  // The adapter may pass no sender; the steps below then get a default endpoint.
  IPEndPoint endPoint = remote ? detail::ToIPEndPoint(*remote) : IPEndPoint{};
  if (UsePlugin()) {
    if (auto manager = PluginsManager()) {
      UdpReceivedDataEventArgs e(endPoint, block, request);
      manager->Raise(&IUdpSessionPlugin::OnReceivedData, &IUdpSessionPlugin::OnReceivedDataAsync,
                     static_cast<IPluginObject&>(*this), e);
      if (e.Handled) return;
    }
  }
  HandleReceivedData(endPoint, block, request);
}

void UdpSessionBase::HandleReceivedData(const IPEndPoint&, ByteBlock*, IRequestInfo*) {}

void UdpSessionBase::LogError(const std::string& message, std::exception_ptr failure) const {
  if (auto logger = Logger()) logger->Log(LogType::Error, this, message, std::move(failure));
}

// ---- sending ----

IPEndPoint UdpSessionBase::DefaultEndPoint() const {
  auto host = RemoteIPHost();
  const std::optional<IPEndPoint> endPoint = host ? host->EndPoint() : std::nullopt;
  // Covers both a session without a remote host and a host that carries no endpoint.
  if (!endPoint) throw InvalidOperationException(kNoDefaultEndPoint);
  return *endPoint;
}

namespace {

std::shared_ptr<UdpDataHandlingAdapter> RequireAdapter(std::shared_ptr<UdpDataHandlingAdapter> adapter) {
  if (!adapter) {
    throw ArgumentNullException("DataHandlingAdapter",
                                StringResStore::GetDescription(CorvaneStatus::NullDataAdapter));
  }
  return adapter;
}

std::vector<uint8_t> Copy(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

void UdpSessionBase::Send(std::span<const uint8_t> buffer) {
  Send(DefaultEndPoint(), buffer);
}

// The adapter is free to shape the data first; what it then emits comes back through its send
// callback to DefaultSend. A port outside 0 to 65535 is refused before the adapter is called.
void UdpSessionBase::Send(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  RequireAdapter(DataHandlingAdapter())->SendInput(detail::ToUdpEndPoint(endPoint), buffer);
}

void UdpSessionBase::Send(std::span<const std::span<const uint8_t>> transferBytes) {
  Send(DefaultEndPoint(), transferBytes);
}

void UdpSessionBase::Send(const IPEndPoint& endPoint,
                          std::span<const std::span<const uint8_t>> transferBytes) {
  auto adapter = RequireAdapter(DataHandlingAdapter());
  if (!adapter->CanSplicingSend()) throw NotSupportedException("该适配器不支持拼接发送");
  adapter->SendInput(detail::ToUdpEndPoint(endPoint), transferBytes);
}

// No endpoint is passed along, so the adapter has to supply the target; its send callback throws
// when there is none.
void UdpSessionBase::Send(IRequestInfo& requestInfo) {
  if (DisposedValue()) return;
  auto adapter = RequireAdapter(DataHandlingAdapter());
  if (!adapter->CanSendRequestInfo()) throw NotSupportedException("当前适配器不支持对象发送。");
  adapter->SendInput(requestInfo);
}

void UdpSessionBase::DefaultSend(std::span<const uint8_t> buffer) {
  DefaultSend(DefaultEndPoint(), buffer);
}

void UdpSessionBase::DefaultSend(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) {
  // A false here cancels the send without an error.
  if (!HandleSendingData(endPoint, buffer)) return;
  m_lastSendTime.store(std::chrono::steady_clock::now());
  if (!CanSend()) return;
  auto channel = RequireChannel();
  const sockaddr_storage address = detail::ToSockAddr(endPoint);
  int error = 0;
  bool open = channel->WithHandle([&](int fd) {
    for (;;) {
      // A UDP send takes the whole datagram or fails, so there is no rest to loop over, and a
      // result of 0 is success for an empty one.
      if (::sendto(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&address), detail::SockAddrLength(address)) >= 0)
        return;
      if (errno == EINTR) continue;
      // A full send buffer leads to a poll and another try, without an overall limit. Other errors
      // end the loop and are thrown after the descriptor lock is released.
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        error = errno;
        return;
      }
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, kSendPollMs);
    }
  });
  if (!open) return;  // stopped while sending
  if (error) ThrowSystemError(error);
}

std::shared_ptr<detail::UdpChannel> UdpSessionBase::RequireChannel() const {
  auto channel = Channel();
  // Restarted without "BindIPHost" after Stop closed the socket.
  if (!channel) throw InvalidOperationException("套接字已关闭，请重新启动");
  return channel;
}

void UdpSessionBase::ChangeMembership(const std::string& multicastAddr, bool join) {
  if (multicastAddr.empty()) throw ArgumentNullException("multicastAddr");
  if (DisposedValue()) throw ObjectDisposedException("UdpSession");
  const sockaddr_storage group = detail::ToSockAddr(IPEndPoint{multicastAddr, AddressFamily::Unspecified, 0});
  int error = 0;
  RequireChannel()->WithHandle([&](int fd) {
    // The socket's own family picks the request type and option level; IPv4 is the preset if the
    // query fails.
    int domain = AF_INET;
    socklen_t length = sizeof domain;
    ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length);
    int result;
    if (domain == AF_INET) {
      // Zeroed, so the interface field stays 0 and the system chooses the interface.
      ip_mreq request{};
      request.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(&group)->sin_addr;
      result = ::setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                            sizeof request);
    } else {
      ipv6_mreq request{};
      request.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(&group)->sin6_addr;
      result =
          ::setsockopt(fd, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request, sizeof request);
    }
    if (result != 0) error = errno;
  });
  if (error) ThrowSystemError(error);
}

bool UdpSessionBase::HandleSendingData(const IPEndPoint&, std::span<const uint8_t>) {
  return true;
}

void UdpSessionBase::PreviewBind(int) {}

Task<void> UdpSessionBase::SendAsync(std::span<const uint8_t> buffer) {
  // The bytes are copied before this returns, as the caller's span may end before the pool runs
  // the send. `self` keeps the session alive until then, and the default endpoint is looked up at
  // that time, not at the call.
  return RunOnPool([self = shared_from_this(), bytes = Copy(buffer)] { self->Send(bytes); });
}

Task<void> UdpSessionBase::SendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) {
  return RunOnPool([self = shared_from_this(), endPoint = std::move(endPoint), bytes = Copy(buffer)] {
    self->Send(endPoint, bytes);
  });
}

Task<void> UdpSessionBase::SendAsync(std::span<const std::span<const uint8_t>> transferBytes) {
  std::vector<uint8_t> joined;
  // Joined on the calling thread, since the segments may not outlive the call: 3 and 5 bytes
  // become one segment of 8. It is still sent as a list of one, so the adapter must support
  // splicing.
  for (auto segment : transferBytes) joined.insert(joined.end(), segment.begin(), segment.end());
  return RunOnPool([self = shared_from_this(), bytes = std::move(joined)] {
    std::span<const uint8_t> one(bytes);
    self->Send(std::span<const std::span<const uint8_t>>(&one, 1));
  });
}

Task<void> UdpSessionBase::SendAsync(std::shared_ptr<IRequestInfo> requestInfo) {
  if (!requestInfo) throw ArgumentNullException("requestInfo");
  // The object is shared, not copied, so the caller must leave it unchanged until the task is
  // done.
  return RunOnPool(
      [self = shared_from_this(), requestInfo = std::move(requestInfo)] { self->Send(*requestInfo); });
}

Task<void> UdpSessionBase::DefaultSendAsync(std::span<const uint8_t> buffer) {
  // Goes past the adapter: the copied bytes leave as one datagram, just as given.
  return RunOnPool([self = shared_from_this(), bytes = Copy(buffer)] { self->DefaultSend(bytes); });
}

Task<void> UdpSessionBase::DefaultSendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) {
  return RunOnPool([self = shared_from_this(), endPoint = std::move(endPoint), bytes = Copy(buffer)] {
    self->DefaultSend(endPoint, bytes);
  });
}

}  // namespace Corvane
