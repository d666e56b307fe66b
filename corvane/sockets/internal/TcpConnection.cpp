#include <corvane/sockets/internal/TcpConnection.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

#include <corvane/buffers/ByteBlock.h>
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

}  // namespace

SocketHandle::SocketHandle(IoLoop& loop, asio::ip::tcp::socket socket)
    : m_loop(loop), m_socket(std::move(socket)) {}

bool SocketHandle::Connected() const {
  return m_connected.load() && !m_shutDown.load();
}

void SocketHandle::Shutdown(SocketShutdown how) {
  int mode = how == SocketShutdown::Receive ? SHUT_RD : how == SocketShutdown::Send ? SHUT_WR : SHUT_RDWR;
  if (how == SocketShutdown::Both) m_shutDown.store(true);
  // A raw call: the Asio object belongs to the loop, the descriptor stays open until the last holder.
  if (::shutdown(m_socket.native_handle(), mode) != 0) ThrowSystemError(errno);
}

TcpConnection::TcpConnection(std::shared_ptr<SocketHandle> socket, int32_t bufferLength)
    : m_socket(std::move(socket)), m_bufferLength(bufferLength) {}

TcpConnection::~TcpConnection() = default;

void TcpConnection::SetTls(std::unique_ptr<TlsSession> tls) {
  m_tls = std::move(tls);
}

void TcpConnection::StartReceiving(std::string peerClosedText, ReceivedHandler onReceived,
                                   BrokenHandler onBroken) {
  m_peerClosedText = std::move(peerClosedText);
  m_onReceived = std::move(onReceived);
  m_onBroken = std::move(onBroken);
  m_socket->Loop().Post([self = shared_from_this()] {
    // Records that came with the handshake are not announced by the socket again.
    self->OnReadable();
  });
}

void TcpConnection::WaitReadable() {
  // A one-byte peek rather than async_wait: the reactor registers descriptors edge-triggered and
  // remembers readiness that came before the wait only for operations it may try at once, so a
  // plain wait can sleep through the last data or the peer's close.
  auto& loop = m_socket->Loop();
  m_socket->Socket().async_receive(
      asio::buffer(&m_peekByte, 1), asio::socket_base::message_peek,
      loop.Bind([self = shared_from_this()](const std::error_code& error, size_t) {
        if (self->Ended()) return;  // a stale completion ends quietly
        if (error && error != asio::error::eof) return self->Break(self->m_peerClosedText);
        self->OnReadable();
      }));
}

void TcpConnection::OnReadable() {
  try {
    if (ReadAvailable()) WaitReadable();
  } catch (...) {
    Break(ExceptionMessage(std::current_exception()));
  }
}

bool TcpConnection::ReadAvailable() {
  for (int turn = 0; turn < kReadsPerTurn; ++turn) {
    if (Ended()) return false;
    ByteBlock block(m_bufferLength);
    auto buffer = std::span<uint8_t>(block.Buffer(), static_cast<size_t>(block.Capacity()));
    size_t count = 0;
    if (m_tls) {
      TlsSession::ReadResult result{};
      try {
        result = m_tls->TryRead(buffer);
      } catch (...) {
        if (Ended()) return false;
        throw;
      }
      if (result.Status == TlsSession::ReadStatus::WouldBlock) return true;
      if (result.Status == TlsSession::ReadStatus::Closed) return Break(kTlsPeerClosed), false;
      count = result.Count;
    } else {
      ssize_t received = ::recv(m_socket->Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (received < 0 && errno == EINTR) continue;
      if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (received <= 0) return Break(m_peerClosedText), false;
      count = static_cast<size_t>(received);
    }
    block.SetLength(static_cast<int64_t>(count));
    m_onReceived(block);
    // A short plain read emptied the socket; the peek of the next wait checks again.
    if (!m_tls && count < buffer.size()) return !Ended();
  }
  // More may be there: let other connections of the loop run, then come back.
  m_socket->Loop().Post([self = shared_from_this()] { self->OnReadable(); });
  return false;
}

void TcpConnection::Break(const std::string& message) {
  if (!Shutdown()) return;
  if (m_onBroken) m_onBroken(*this, message);
}

void TcpConnection::Send(std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_sendMutex);
  if (m_tls) return m_tls->Write(bytes);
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

bool TcpConnection::Shutdown(std::chrono::milliseconds tlsCloseWait) {
  if (m_ended.exchange(true)) return false;
  // The wait first: a connection still in its handshake may be getting its session just now.
  if (tlsCloseWait.count() > 0 && m_tls) m_tls->Close(std::chrono::steady_clock::now() + tlsCloseWait);
  try {
    m_socket->Shutdown(SocketShutdown::Both);
  } catch (...) {
    // The peer is already gone; the descriptor still closes with its last holder.
  }
  return true;
}

std::shared_ptr<SocketHandle> OpenSocket(const asio::ip::tcp::endpoint& remote, int32_t bufferLength,
                                         bool noDelay, const asio::ip::tcp::endpoint* bind,
                                         bool reuseAddress) {
  auto& loop = IoLoops::Default().Next();
  asio::ip::tcp::socket socket(loop.Context());
  socket.open(remote.protocol());
  socket.set_option(asio::socket_base::receive_buffer_size(bufferLength));
  socket.set_option(asio::socket_base::send_buffer_size(bufferLength));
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
