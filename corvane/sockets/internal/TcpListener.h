#pragma once
// One listening TCP socket and its accept loop (internal to the socket layer; includes Asio).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane::detail {

class IoLoop;
class SocketHandle;

/// Accepts on an I/O loop, one accept outstanding at a time. Each accepted socket is placed on a
/// loop of its own turn (IoLoops::Default().Next()), made non-blocking, given the buffer sizes and
/// the no-delay option, and handed on with the peer's address; the handler runs on the
/// listener's loop and must return quickly. A lack of descriptors pauses the loop briefly rather
/// than spinning on a connection that cannot be taken yet.
///
/// Threads: Close may come from any thread, also from a handler; the Asio object is touched only
/// under the listener's lock.
class TcpListener final : public std::enable_shared_from_this<TcpListener> {
 public:
  struct Options {
    /// The kernel's send and receive buffer size; none leaves them to the kernel.
    std::optional<int32_t> KernelBufferLength;
    int Backlog = 0;
    bool NoDelay = false;
  };
  using AcceptedHandler = std::function<void(std::shared_ptr<SocketHandle> socket, const std::string& peer)>;

  /// Opens, binds and listens with SO_REUSEADDR (and IPV6_V6ONLY for IPv6). `previewBind` sees
  /// the descriptor just before it is bound. Throws CorvaneException with the system's text, and
  /// what `previewBind` throws.
  TcpListener(const asio::ip::tcp::endpoint& endPoint, const Options& options,
              const std::function<void(int fd)>& previewBind);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  /// Starts the accept loop; once only.
  void Start(AcceptedHandler onAccepted);
  /// Closes the listening descriptor before returning, so the port is free then. Completions that
  /// come later end quietly, and their sockets close.
  void Close() noexcept;
  bool Live() const { return !m_closed.load(); }
  /// The address the socket is bound to, with the port the system chose for port 0.
  const IPEndPoint& LocalEndPoint() const { return m_localEndPoint; }

 private:
  void Arm();
  void OnAccepted(const std::error_code& error);
  void BackOff();

  IoLoop& m_loop;
  Options m_options;
  std::mutex m_mutex;  // the Asio objects and m_peer
  asio::ip::tcp::acceptor m_acceptor;
  asio::steady_timer m_backOff;
  // The outstanding accept's socket, on the loop it will stay on, and the peer's address.
  IoLoop* m_peerLoop = nullptr;
  std::optional<asio::ip::tcp::socket> m_peerSocket;
  asio::ip::tcp::endpoint m_peer;
  std::atomic<bool> m_closed{false};
  IPEndPoint m_localEndPoint;
  AcceptedHandler m_onAccepted;  // set before the first accept
};

}  // namespace Corvane::detail
