#include <corvane/sockets/internal/TcpConnection.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/AfterReceive.h>
#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/tls/TlsSession.h>

namespace Corvane::detail {
namespace {

// Both ends report a TLS stream that ended with this text, whatever they say for a plain close.
constexpr const char* kTlsPeerClosed = "远程终端主动关闭";
// Buffers read in one readiness turn before the loop lets other connections run.
constexpr int kReadsPerTurn = 16;

[[noreturn]] void ThrowSystemError(int error) {
  throw CorvaneException(std::system_category().message(error));
}

/// Waits for `events` on the descriptor; false when `timeout` (negative: none) passed first.
bool PollFor(int fd, short events, int timeoutMs) {
  BlockingScope blocking;
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) ThrowSystemError(errno);
  }
}

int& HandlerDepth() noexcept {
  thread_local int depth = 0;
  return depth;
}

}  // namespace

SocketHandle::SocketHandle(IoLoop& loop, asio::ip::tcp::socket socket)
    : m_loop(loop), m_socket(std::move(socket)) {}

bool SocketHandle::Connected() const {
  return m_connected.load() && !m_shutDown.load();
}

void SocketHandle::Shutdown(SocketShutdown how) {
  if (how != SocketShutdown::Receive) {
    std::function<void()> hook;
    {
      std::lock_guard lock(m_hookMutex);
      hook = m_beforeShutdown;
    }
    if (hook) hook();
  }
  ShutdownNow(how);
}

void SocketHandle::ShutdownNow(SocketShutdown how) {
  int mode = how == SocketShutdown::Receive ? SHUT_RD : how == SocketShutdown::Send ? SHUT_WR : SHUT_RDWR;
  if (how == SocketShutdown::Both) m_shutDown.store(true);
  // A raw call: the Asio object belongs to the loop, the descriptor stays open until the last holder.
  if (::shutdown(m_socket.native_handle(), mode) != 0) ThrowSystemError(errno);
}

void SocketHandle::SetBeforeShutdown(std::function<void()> hook) {
  std::lock_guard lock(m_hookMutex);
  m_beforeShutdown = std::move(hook);
}

HandlerScope::HandlerScope() noexcept {
  ++HandlerDepth();
}

HandlerScope::~HandlerScope() {
  --HandlerDepth();
}

bool HandlerScope::Active() noexcept {
  return HandlerDepth() > 0;
}

TcpConnection::TcpConnection(std::shared_ptr<SocketHandle> socket, int32_t bufferLength)
    : m_socket(std::move(socket)), m_bufferLength(bufferLength) {}

TcpConnection::~TcpConnection() = default;

void TcpConnection::SetTls(std::unique_ptr<TlsSession> tls) {
  if (HasTls()) throw InvalidOperationException(kTlsRunningText);
  m_tlsOwner = std::move(tls);
  m_tls.store(m_tlsOwner.get(), std::memory_order_release);
}

void TcpConnection::StartTls(const Handshake& handshake) {
  if (HasTls()) throw InvalidOperationException(kTlsRunningText);
  // Receiving stops before sends do: a handler still running may be sending.
  PauseReceiving();
  struct Resume {
    TcpConnection& Connection;
    ~Resume() { Connection.ResumeReceiving(); }
  } resume{*this};
  std::lock_guard sending(m_sendMutex);
  SetTls(handshake(m_socket->Fd()));
}

// ---- the receive loop ----
// One step is live at a time: a posted turn, a turn reading on the loop, or a pending readiness
// wait. Every step starts and ends under the state lock, which also guards the Asio socket object,
// so that a pause can cancel the wait and know when no step reads any more.

void TcpConnection::StartReceiving(std::string peerClosedText, ReceivedHandler onReceived,
                                   BrokenHandler onBroken) {
  m_peerClosedText = std::move(peerClosedText);
  m_onReceived = std::move(onReceived);
  m_onBroken = std::move(onBroken);
  std::lock_guard lock(m_stateMutex);
  // Records that came with the handshake are not announced by the socket again: read first.
  Settle(Chain::Posted);
  PostTurn();
}

void TcpConnection::PostTurn() {
  m_socket->Loop().Post([self = shared_from_this()] { self->OnReadable(); });
}

void TcpConnection::ArmWait() {
  // A receive rather than async_wait: the reactor registers descriptors edge-triggered and
  // remembers readiness that came before the wait only for operations it may try at once, so a
  // plain wait can sleep through the last data or the peer's close. After a receive of its own
  // that came back short, the reactor also skips that first try, which costs a call.
  const bool peek = HasTls() || m_peekWaits;
  m_waitArmed = true;
  m_waitPeeks = peek;
  auto done =
      m_socket->Loop().Bind([self = shared_from_this(), peek](const std::error_code& error, size_t count) {
        self->OnWaitEnded(error, count, peek);
      });
  if (peek) {
    m_socket->Socket().async_receive(asio::buffer(m_head.data(), 1), asio::socket_base::message_peek,
                                     std::move(done));
  } else {
    m_socket->Socket().async_receive(asio::buffer(m_head), std::move(done));
  }
}

void TcpConnection::OnWaitEnded(const std::error_code& error, size_t count, bool peeked) {
  // A cancelled wait belongs to a pause, which the turn's entry tests. A peek leaves the end of
  // the stream for the turn to read; a receive has read it.
  const bool failed =
      error && error != asio::error::operation_aborted && (error != asio::error::eof || !peeked);
  {
    std::lock_guard lock(m_stateMutex);
    m_waitArmed = false;
    if (!peeked && !error) m_headCount = count;
    // A waiter receives in place, or the turn it posted runs: they read the socket themselves.
    if (m_chain != Chain::Waiting) return;
    if (failed) {
      Settle(Chain::Idle);
    } else if (!EnterTurn()) {
      return;
    }
  }
  if (failed) return Break(m_peerClosedText);
  RunTurn();
}

void TcpConnection::OnReadable() {
  {
    std::lock_guard lock(m_stateMutex);
    if (!EnterTurn()) return;
  }
  RunTurn();
}

// Under the state lock. False when the loop stops here instead (ended, or paused).
bool TcpConnection::EnterTurn() {
  if (Ended()) {
    m_headCount = 0;
    Settle(Chain::Idle);
    return false;
  }
  // Bytes the wait read came before whatever the pause is for (TLS), so they are delivered first.
  if (m_pauseRequested.load() && m_headCount == 0) {
    Settle(Chain::Parked);
    return false;
  }
  m_chain = Chain::Reading;
  m_reader = std::this_thread::get_id();
  return true;
}

void TcpConnection::RunTurn() {
  TurnResult result;
  try {
    result = ReadAvailable();
  } catch (...) {
    result = {Outcome::Broken, ExceptionMessage(std::current_exception())};
  }
  {
    std::lock_guard lock(m_stateMutex);
    if (result.Kind == Outcome::Broken || Ended()) {
      Settle(Chain::Idle);
    } else if (m_pauseRequested.load()) {
      Settle(Chain::Parked);
    } else if (result.Kind == Outcome::More) {
      Settle(Chain::Posted);
      PostTurn();
    } else {
      AwaitReadiness();
    }
  }
  // After a shutdown a failing read is no news: Break tells only the first end.
  if (result.Kind == Outcome::Broken) Break(result.Message);
  // Receiving has moved on, so the work may block this thread as long as it likes.
  if (result.After) m_socket->Loop().RunAfterHandler(std::move(result.After));
}

TcpConnection::TurnResult TcpConnection::ReadAvailable() {
  for (int turn = 0; turn < kReadsPerTurn; ++turn) {
    const size_t head = std::exchange(m_headCount, 0);
    if (head == 0 && (Ended() || m_pauseRequested.load())) return {};
    TlsSession* tls = head > 0 ? nullptr : m_tls.load(std::memory_order_acquire);
    ByteBlock block(m_bufferLength);
    auto buffer = std::span<uint8_t>(block.Buffer(), static_cast<size_t>(block.Capacity()));
    size_t count = 0;
    if (head > 0) {
      // What the wait read; a full head may have more behind it, which the next round reads.
      std::memcpy(buffer.data(), m_head.data(), head);
      buffer = buffer.first(m_head.size());
      count = head;
    } else if (tls) {
      TlsSession::ReadResult result = tls->TryRead(buffer);
      if (result.Status == TlsSession::ReadStatus::WouldBlock) return {};
      if (result.Status == TlsSession::ReadStatus::Closed) return {Outcome::Broken, kTlsPeerClosed};
      count = result.Count;
    } else {
      ssize_t received = ::recv(m_socket->Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (received < 0 && errno == EINTR) continue;
      if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
      if (received <= 0) return {Outcome::Broken, m_peerClosedText};
      count = static_cast<size_t>(received);
    }
    block.SetLength(static_cast<int64_t>(count));
    AfterReceive::Scope afterReceive;
    Deliver(block);
    // A short plain read emptied the socket; the next wait checks again. When the handler started
    // TLS, records that came with the handshake may wait in its buffers instead.
    const bool drained = !tls && count < buffer.size() && !HasTls();
    // Work left by the handler runs here once the turn has let go of the connection.
    if (afterReceive.HasWork()) return {drained ? Outcome::Empty : Outcome::More, {}, afterReceive.Take()};
    if (drained) return {};
  }
  // More may be there: let other connections of the loop run, then come back.
  return {Outcome::More, {}};
}

// Under the state lock.
void TcpConnection::Settle(Chain chain) {
  m_chain = chain;
  m_reader = std::thread::id();
  m_stateChanged.notify_all();
}

// Under the state lock.
void TcpConnection::AwaitReadiness() {
  Settle(Chain::Waiting);
  if (!m_waitArmed) ArmWait();
}

void TcpConnection::Deliver(ByteBlock& block) {
  HandlerScope handler;
  m_onReceived(block);
}

// ---- receiving in a waiter's place ----
// The loop lends its receiving only while it waits for readiness with a peek, which reads
// nothing: that wait may stay pending through the lend, and the reactor, which registers the
// descriptor edge-triggered, still sees every later arrival. When it ends during the lend it is
// merely marked as ended, and the lend arms a new one as it hands receiving back. The waiter
// polls the socket and a wake-up descriptor, so that a pause or InterruptReceiveInPlace reaches
// it without data from the peer.

bool TcpConnection::ReceiveInPlace(const std::function<bool()>& done,
                                   std::chrono::steady_clock::time_point deadline) {
  if (!BeginLending()) return false;
  TurnResult result;
  try {
    result = ReceiveLent(done, deadline);
  } catch (...) {
    result = {Outcome::Broken, ExceptionMessage(std::current_exception())};
  }
  EndLending(result.Kind == Outcome::Broken);
  if (result.Kind == Outcome::Broken) Break(result.Message);
  return true;
}

void TcpConnection::InterruptReceiveInPlace() {
  std::lock_guard lock(m_stateMutex);
  WakeLentLocked();
}

// Under the state lock.
void TcpConnection::WakeLentLocked() {
  if (m_chain != Chain::Lent && m_chain != Chain::Reading) return;
  if (!m_lendWake.Valid()) return;
  m_lendWake.Signal();
}

bool TcpConnection::BeginLending() {
  std::lock_guard lock(m_stateMutex);
  m_peekWaits = true;
  const bool peekWait = m_waitArmed && m_waitPeeks;
  if (m_chain != Chain::Waiting || !peekWait || m_headCount != 0 || !MayStayLentLocked()) return false;
  if (!m_lendWake.Valid() && !m_lendWake.Open()) return false;
  m_lendWake.Drain();  // a wake-up meant for an earlier waiter
  m_chain = Chain::Lent;
  return true;
}

// Under the state lock. After a StartTls the session reads the socket, and may hold records
// already that the socket will not announce: the loop takes over again.
bool TcpConnection::MayStayLentLocked() const {
  return !Ended() && !m_pauseRequested.load() && !HasTls();
}

TcpConnection::TurnResult TcpConnection::ReceiveLent(const std::function<bool()>& done,
                                                     std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    {
      std::lock_guard lock(m_stateMutex);
      if (!MayStayLentLocked()) return {};
    }
    const LentWait waited = AwaitLentReadiness(deadline);
    if (waited == LentWait::TimedOut) return {};
    if (waited == LentWait::Woken) continue;
    {
      std::lock_guard lock(m_stateMutex);
      if (!MayStayLentLocked()) return {};
      m_chain = Chain::Reading;
      m_reader = std::this_thread::get_id();
    }
    Outcome outcome = Outcome::Broken;
    struct BackToLent {
      TcpConnection& Connection;
      ~BackToLent() {
        std::lock_guard lock(Connection.m_stateMutex);
        Connection.Settle(Chain::Lent);
      }
    };
    {
      BackToLent back{*this};
      outcome = ReceiveOnceLent();
    }
    if (outcome == Outcome::Broken) return {Outcome::Broken, m_peerClosedText};
  }
  return {};
}

TcpConnection::LentWait TcpConnection::AwaitLentReadiness(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  const int64_t left = std::min<int64_t>(ceil<milliseconds>(deadline - steady_clock::now()).count(),
                                         std::numeric_limits<int>::max());
  if (left <= 0) return LentWait::TimedOut;
  BlockingScope blocking;
  std::array<pollfd, 2> entries{pollfd{m_socket->Fd(), POLLIN, 0}, pollfd{m_lendWake.Fd(), POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(entries.data(), entries.size(), static_cast<int>(left));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) ThrowSystemError(errno);
  if (ready == 0) return LentWait::TimedOut;
  if (entries[1].revents != 0) {
    m_lendWake.Drain();
    return LentWait::Woken;
  }
  return LentWait::Readable;
}

TcpConnection::Outcome TcpConnection::ReceiveOnceLent() {
  ByteBlock block(m_bufferLength);
  ssize_t received;
  do {
    received = ::recv(m_socket->Fd(), block.Buffer(), static_cast<size_t>(block.Capacity()), MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Outcome::Empty;
  if (received <= 0) return Outcome::Broken;
  block.SetLength(static_cast<int64_t>(received));
  // Work the handler leaves (a call to run) goes to the pool: this thread returns to its caller.
  AfterReceive::Scope afterReceive;
  Deliver(block);
  return Outcome::More;
}

void TcpConnection::EndLending(bool broken) {
  std::lock_guard lock(m_stateMutex);
  if (broken || Ended()) {
    Settle(Chain::Idle);
  } else if (m_pauseRequested.load()) {
    EndLendingForPause();
  } else if (HasTls()) {
    Settle(Chain::Posted);
    PostTurn();
  } else {
    AwaitReadiness();
  }
}

// Under the state lock.
void TcpConnection::EndLendingForPause() {
  if (!m_waitArmed) return Settle(Chain::Parked);
  // The pause ends the pending wait, whose end then parks the loop.
  Settle(Chain::Waiting);
  std::error_code ignored;
  m_socket->Socket().cancel(ignored);
}

void TcpConnection::PauseReceiving() {
  std::unique_lock lock(m_stateMutex);
  m_pauseRequested.store(true);
  // Inside this connection's own turn: nothing else reads, and the turn stops after its handler.
  if (m_reader == std::this_thread::get_id()) return;
  WakeLentLocked();
  if (m_chain == Chain::Waiting) {
    std::error_code ignored;
    m_socket->Socket().cancel(ignored);
  }
  BlockingScope blocking;
  m_stateChanged.wait(lock,
                      [&] { return m_chain == Chain::Idle || m_chain == Chain::Parked || m_ended.load(); });
}

void TcpConnection::ResumeReceiving() {
  std::lock_guard lock(m_stateMutex);
  m_pauseRequested.store(false);
  if (m_chain != Chain::Parked) return;
  if (Ended()) {
    Settle(Chain::Idle);
    return;
  }
  // The handshake may have left records in the TLS buffers that the socket will not announce.
  Settle(Chain::Posted);
  PostTurn();
}

void TcpConnection::Break(const std::string& message) {
  if (!Shutdown()) return;
  HandlerScope handler;
  if (m_onBroken) m_onBroken(*this, message);
}

// ---- sending and reading on the caller's thread ----

void TcpConnection::Send(std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_sendMutex);
  if (TlsSession* tls = m_tls.load(std::memory_order_acquire)) return tls->Write(bytes);
  while (!bytes.empty()) {
    ssize_t sent = ::send(m_socket->Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes = bytes.subspan(static_cast<size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      PollFor(m_socket->Fd(), POLLOUT, -1);
    } else if (sent == 0) {
      throw CorvaneException("发送数据不完全");
    } else {
      ThrowSystemError(errno);
    }
  }
}

size_t TcpConnection::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (TlsSession* tls = m_tls.load(std::memory_order_acquire)) return tls->Read(buffer);
  for (;;) {
    ssize_t received = ::recv(m_socket->Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (received >= 0) return static_cast<size_t>(received);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      PollFor(m_socket->Fd(), POLLIN, -1);
    } else if (errno != EINTR) {
      ThrowSystemError(errno);
    }
  }
}

// ---- ending ----

bool TcpConnection::Shutdown(std::chrono::milliseconds tlsCloseWait) {
  {
    std::lock_guard lock(m_stateMutex);
    if (m_ended.exchange(true)) return false;
    m_stateChanged.notify_all();  // a pause stops waiting for a loop that will not read again
  }
  TlsSession* tls = m_tls.load(std::memory_order_acquire);
  if (tls && tlsCloseWait.count() > 0) tls->Close(std::chrono::steady_clock::now() + tlsCloseWait);
  try {
    m_socket->ShutdownNow(SocketShutdown::Both);
  } catch (...) {
    // The peer is already gone; the descriptor still closes with its last holder.
  }
  return true;
}

void TcpConnection::WaitUntilQuiet() const {
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(m_stateMutex);
  auto quiet = [&] { return m_chain != Chain::Reading || m_reader == self; };
  if (quiet()) return;
  BlockingScope blocking;
  m_stateChanged.wait(lock, quiet);
}

std::shared_ptr<SocketHandle> OpenSocket(const asio::ip::tcp::endpoint& remote,
                                         std::optional<int32_t> kernelBufferLength, bool noDelay,
                                         const asio::ip::tcp::endpoint* bind, bool reuseAddress) {
  auto& loop = IoLoops::Default().Next();
  asio::ip::tcp::socket socket(loop.Context());
  socket.open(remote.protocol());
  if (kernelBufferLength) {
    socket.set_option(asio::socket_base::receive_buffer_size(*kernelBufferLength));
    socket.set_option(asio::socket_base::send_buffer_size(*kernelBufferLength));
  }
  socket.set_option(asio::ip::tcp::no_delay(noDelay));
  if (bind) {
    if (reuseAddress) socket.set_option(asio::socket_base::reuse_address(true));
    socket.bind(*bind);
  }
  int fd = socket.native_handle();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::make_shared<SocketHandle>(loop, std::move(socket));
}

void ConnectSocket(SocketHandle& socket, const asio::ip::tcp::endpoint& remote,
                   std::chrono::milliseconds timeout, bool systemErrorText, const std::string& refusedText) {
  int fd = socket.Fd();
  int result;
  do {
    result = ::connect(fd, remote.data(), static_cast<socklen_t>(remote.size()));
  } while (result != 0 && errno == EINTR);
  int error = result == 0 ? 0 : errno;
  // A shutdown that came before the connect began could not stop it; one that comes later does.
  if (socket.IsShutDown()) error = ECONNABORTED;
  if (error == EINPROGRESS || error == EALREADY) {
    if (!PollFor(fd, POLLOUT, static_cast<int>(timeout.count()))) throw TimeoutException("操作超时");
    socklen_t length = sizeof(error);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  }
  if (error != 0) {
    if (systemErrorText) ThrowSystemError(error);
    throw CorvaneException(refusedText);
  }
  socket.SetConnected();
}

std::string EndPointText(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return LocalEndPointText(fd);
  return SockAddrText(reinterpret_cast<sockaddr*>(&address));
}

std::string LocalEndPointText(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return SockAddrText(reinterpret_cast<sockaddr*>(&address));
}

std::string SockAddrText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  return {};
}

bool SplitEndPointText(const std::string& text, std::string& address, int32_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  address = text.substr(0, colon);
  port = std::stoi(text.substr(colon + 1));
  return true;
}

}  // namespace Corvane::detail
