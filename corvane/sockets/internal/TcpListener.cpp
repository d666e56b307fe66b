#include <corvane/sockets/internal/TcpListener.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include <asio/ip/v6_only.hpp>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/internal/IoLoop.h>
#include <corvane/sockets/internal/TcpConnection.h>

namespace Corvane::detail {
namespace {

// How long the loop pauses when the process or the system is out of descriptors or memory.
constexpr std::chrono::milliseconds kBackOff{50};

void ThrowIf(const std::error_code& error) {
  if (error) throw CorvaneException(error.message());
}

bool IsResourceShortage(const std::error_code& error) {
  int value = error.value();
  return error.category() == asio::error::get_system_category() &&
         (value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM);
}

}  // namespace

TcpListener::TcpListener(const asio::ip::tcp::endpoint& endPoint, const Options& options,
                         const std::function<void(int fd)>& previewBind)
    : m_loop(IoLoops::Default().Next()),
      m_options(options),
      m_acceptor(m_loop.Context()),
      m_backOff(m_loop.Context()) {
  std::error_code error;
  m_acceptor.open(endPoint.protocol(), error);
  ThrowIf(error);
  // Without address reuse a restart fails while connections of the last run sit in TIME_WAIT.
  m_acceptor.set_option(asio::socket_base::reuse_address(true), error);
  ThrowIf(error);
  if (endPoint.address().is_v6()) {
    m_acceptor.set_option(asio::ip::v6_only(true), error);
    ThrowIf(error);
  }
  if (options.KernelBufferLength) {
    m_acceptor.set_option(asio::socket_base::receive_buffer_size(*options.KernelBufferLength), error);
    ThrowIf(error);
    m_acceptor.set_option(asio::socket_base::send_buffer_size(*options.KernelBufferLength), error);
    ThrowIf(error);
  }
  if (previewBind) previewBind(m_acceptor.native_handle());
  m_acceptor.bind(endPoint, error);
  ThrowIf(error);
  m_acceptor.listen(options.Backlog, error);
  ThrowIf(error);
  auto local = m_acceptor.local_endpoint(error);
  ThrowIf(error);
  m_localEndPoint = IPEndPoint::Create(local.address().to_string(), local.port());
}

TcpListener::~TcpListener() {
  Close();
}

void TcpListener::Start(AcceptedHandler onAccepted) {
  m_onAccepted = std::move(onAccepted);
  Arm();
}

void TcpListener::Arm() {
  std::lock_guard lock(m_mutex);
  if (m_closed.load()) return;
  auto& peerLoop = IoLoops::Default().Next();
  m_peerLoop = &peerLoop;
  m_peerSocket.emplace(peerLoop.Context());
  m_acceptor.async_accept(
      *m_peerSocket, m_peer,
      m_loop.Bind([self = shared_from_this()](const std::error_code& error) { self->OnAccepted(error); }));
}

void TcpListener::BackOff() {
  std::lock_guard lock(m_mutex);
  if (m_closed.load()) return;
  m_backOff.expires_after(kBackOff);
  m_backOff.async_wait(m_loop.Bind([self = shared_from_this()](const std::error_code&) { self->Arm(); }));
}

void TcpListener::OnAccepted(const std::error_code& error) {
  IoLoop* peerLoop = nullptr;
  std::optional<asio::ip::tcp::socket> socket;
  std::string peer;
  {
    std::lock_guard lock(m_mutex);
    peerLoop = m_peerLoop;
    socket = std::exchange(m_peerSocket, std::nullopt);
    if (!error) peer = SockAddrText(m_peer.data());
  }
  if (m_closed.load() || error == asio::error::operation_aborted) return;  // the socket closes here
  if (error) {
    // The connection waits in the backlog; taking it again at once would only spin.
    if (IsResourceShortage(error)) return BackOff();
    return Arm();  // a connection reset before it was taken costs only itself
  }
  // Arm gives every accept its socket and loop; without them there is only the next accept to wait for.
  if (!socket || peerLoop == nullptr) return Arm();
  std::shared_ptr<SocketHandle> handle;
  try {
    std::error_code ignored;
    if (m_options.KernelBufferLength) {
      socket->set_option(asio::socket_base::receive_buffer_size(*m_options.KernelBufferLength), ignored);
      socket->set_option(asio::socket_base::send_buffer_size(*m_options.KernelBufferLength), ignored);
    }
    if (m_options.NoDelay) socket->set_option(asio::ip::tcp::no_delay(true), ignored);
    int fd = socket->native_handle();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    handle = std::make_shared<SocketHandle>(*peerLoop, std::move(*socket));
    handle->SetConnected();
  } catch (...) {
    handle.reset();  // out of memory: this connection is dropped, the loop goes on
  }
  Arm();
  if (handle && m_onAccepted && !m_closed.load()) m_onAccepted(std::move(handle), peer);
}

void TcpListener::Close() noexcept {
  std::lock_guard lock(m_mutex);
  if (m_closed.exchange(true)) return;
  try {
    m_backOff.cancel();
  } catch (...) {
    // A timer that cannot be cancelled finds the listener closed when it fires.
  }
  std::error_code ignored;
  m_acceptor.close(ignored);
}

}  // namespace Corvane::detail
