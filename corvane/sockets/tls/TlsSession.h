#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <corvane/sockets/tls/SslOption.h>
#include <corvane/sockets/tls/TlsContext.h>

namespace Corvane {

class ITcpClientBase;

/// TLS over one connected TCP socket. The session borrows the descriptor: it never closes it,
/// and the descriptor must stay open until the session is destroyed. Every send uses
/// MSG_NOSIGNAL, so a vanished peer is an exception, never SIGPIPE.
///
/// Threads: one thread may read while any others write (full duplex). Writes of several threads
/// never interleave. Waits (for the socket, for another writer) announce themselves as blocking
/// and hold no lock; the session's own lock is held only around each call into the TLS library.
/// To wake a blocked `Read` or `Write`, shut the socket down (`shutdown(fd, SHUT_RDWR)`); destroy
/// the session only once no thread is inside one of its calls.
class TlsSession {
 public:
  using Clock = std::chrono::steady_clock;

  /// Runs the client handshake before `deadline`. The server's certificate must carry the
  /// option's `TargetHost`, or `remoteHost` when that is empty (a name or an IP address; both
  /// empty is ArgumentNullException "TargetHost"). `sender` is handed to the validation callback.
  /// Fails with TimeoutException "操作超时" past the deadline and AuthenticationException when
  /// either end refuses the other.
  static std::unique_ptr<TlsSession> Connect(int fd, std::shared_ptr<const TlsContext> context,
                                             std::string_view remoteHost, Clock::time_point deadline,
                                             ITcpClientBase* sender = nullptr);
  static std::unique_ptr<TlsSession> Connect(int fd, const ClientSslOption& option,
                                             std::string_view remoteHost, Clock::time_point deadline,
                                             ITcpClientBase* sender = nullptr);
  /// Runs the server handshake before `deadline`; failures as for Connect.
  static std::unique_ptr<TlsSession> Accept(int fd, std::shared_ptr<const TlsContext> context,
                                            Clock::time_point deadline, ITcpClientBase* sender = nullptr);
  static std::unique_ptr<TlsSession> Accept(int fd, const ServiceSslOption& option,
                                            Clock::time_point deadline, ITcpClientBase* sender = nullptr);

  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  enum class ReadStatus {
    Data,        ///< `Count` bytes were decrypted into the buffer
    WouldBlock,  ///< nothing decrypted and the socket has nothing more now: wait for readability
    Closed,      ///< the peer closed: see PeerSentCloseNotify()
  };
  struct ReadResult {
    ReadStatus Status;
    size_t Count;
  };

  /// Decrypts what is buffered or readable now, without waiting for the peer. For an I/O loop:
  /// after Data, call again while HasPendingPlaintext() before waiting for readability, since
  /// records that arrived with earlier bytes (also during the handshake) are not announced by the
  /// socket again. When a record demands a reply (a key update) and no write is under way, the
  /// reply is sent here, which may wait for socket room. Fails with TlsException on a socket
  /// error, a protocol error or an alert (a TLS 1.3 client learns here that the server refused
  /// its certificate).
  ReadResult TryRead(std::span<uint8_t> buffer);
  /// Waits for and decrypts at least one byte; 0 once the peer has closed. Failures as TryRead.
  size_t Read(std::span<uint8_t> buffer);
  /// True when TryRead may give data without new bytes on the socket.
  bool HasPendingPlaintext() const;
  /// After a read reported the close: true when the peer closed with close_notify, false when
  /// the TCP stream just ended. Callers report both as "远程终端主动关闭".
  bool PeerSentCloseNotify() const;

  /// Encrypts and sends all of `data` before returning, waiting for socket room as long as it
  /// takes. Fails with TlsException on a socket error; after a failure every later write fails,
  /// since the stream then has a hole.
  void Write(std::span<const uint8_t> data);

  /// Sends close_notify, waiting at most until `deadline` for other writers and socket room;
  /// true when it went out. Never throws. Later writes fail. Does not wait for the peer's reply.
  bool Close(Clock::time_point deadline) noexcept;

 private:
  struct State;
  explicit TlsSession(std::unique_ptr<State> state);

  std::unique_ptr<State> m_state;
};

}  // namespace Corvane
