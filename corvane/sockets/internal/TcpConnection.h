#pragma once
// The machinery of one TCP connection, shared by the connecting client and a service's accepted
// connection (internal to the socket layer; includes Asio). A TcpConnection lives in a shared_ptr
// that every completion and send pins, so its owner may close, dispose or drop itself from inside
// a handler. The connection reaches its owner only through the callbacks it was given.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include <sys/socket.h>

#include <asio/ip/tcp.hpp>

#include <corvane/sockets/interfaces/ISocketHandle.h>
#include <corvane/sockets/internal/WakeSignal.h>

namespace Corvane {
class ByteBlock;
class TlsSession;
}  // namespace Corvane

namespace Corvane::detail {

class IoLoop;

/// InvalidOperationException's text for a second TLS start.
inline constexpr const char* kTlsRunningText = "TLS已经启动。";

/// The descriptor of one connection (the MainSocket). Shutdown may come from any thread and wakes
/// a blocked sender and the pending readiness wait; the descriptor closes only when the last
/// holder lets go, so a holder never touches a reused descriptor number.
class SocketHandle final : public ISocketHandle {
 public:
  /// Takes an open, not yet connected socket.
  SocketHandle(IoLoop& loop, asio::ip::tcp::socket socket);

  bool Connected() const override;
  /// A shutdown asked for from outside (TryShutdown): runs the hook first unless only receiving ends.
  void Shutdown(SocketShutdown how) override;
  /// The connection's own shutdown, without the hook.
  void ShutdownNow(SocketShutdown how);
  /// What must happen before an outside shutdown ends sending (writing what a delay sender holds).
  void SetBeforeShutdown(std::function<void()> hook);

  int Fd() { return m_socket.native_handle(); }
  IoLoop& Loop() { return m_loop; }
  /// Only ever touched under the connection's state lock (the readiness wait) or before receiving
  /// starts.
  asio::ip::tcp::socket& Socket() { return m_socket; }
  void SetConnected() { m_connected.store(true); }
  /// True once both directions were shut down, also when that came before a connect.
  bool IsShutDown() const { return m_shutDown.load(); }

 private:
  IoLoop& m_loop;
  asio::ip::tcp::socket m_socket;
  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_shutDown{false};
  std::mutex m_hookMutex;
  std::function<void()> m_beforeShutdown;
};

/// Marks the calling thread as running a handler of some connection (a received buffer or a
/// break). Waits for another connection's handlers are skipped there: two handlers that each wait
/// for the other's connection would never end.
class HandlerScope {
 public:
  HandlerScope() noexcept;
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
  static bool Active() noexcept;
};

/// Receives on the socket's loop one buffer at a time and sends on the caller's thread. Ends once:
/// the first end (peer close, error, or the owner's Shutdown) wins, and the owner's Broken callback is
/// told unless the owner ended it.
class TcpConnection final : public std::enable_shared_from_this<TcpConnection> {
 public:
  /// One received buffer, on the loop; the block lives only during the call.
  using ReceivedHandler = std::function<void(ByteBlock& block)>;
  /// The connection broke by itself (not through Shutdown), with this reason; called at most once.
  using BrokenHandler = std::function<void(TcpConnection& connection, const std::string& message)>;
  /// Runs a TLS handshake over the descriptor.
  using Handshake = std::function<std::unique_ptr<TlsSession>(int fd)>;

  TcpConnection(std::shared_ptr<SocketHandle> socket, int32_t bufferLength);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  const std::shared_ptr<SocketHandle>& Socket() const { return m_socket; }
  /// Runs TLS over the socket from now on; set before receiving starts, once.
  void SetTls(std::unique_ptr<TlsSession> tls);
  /// Runs `handshake` and TLS from then on, also on a connection that receives already: the receive
  /// loop pauses first (the handshake's bytes stay in the socket for it) and goes on over TLS, and
  /// sends wait for the end of the handshake. Throws what the handshake throws; the connection is
  /// then left plain and should be ended.
  void StartTls(const Handshake& handshake);
  bool HasTls() const { return m_tls.load(std::memory_order_acquire) != nullptr; }

  /// Starts the receive loop on the socket's loop. A peer's close breaks with `peerClosedText`.
  void StartReceiving(std::string peerClosedText, ReceivedHandler onReceived, BrokenHandler onBroken);
  /// Writes all of `bytes` before returning: under the connection's send lock, waiting for room as
  /// long as it takes. Throws on a socket or TLS error; ending the connection wakes a blocked send.
  void Send(std::span<const uint8_t> bytes);
  /// Reads at least one byte, waiting on the caller's thread (announced as blocking); 0 once the
  /// stream has ended. Only for a connection that does not receive by itself.
  size_t Read(std::span<uint8_t> buffer);
  /// For a thread that waits for something this connection will receive (a reply): receives on
  /// that thread in the loop's place, one buffer at a time as the loop would, until `done` holds,
  /// `deadline` passes or the connection ends, and then hands receiving back to the loop. Waking
  /// the waiter from the loop would cost one more thread switch per message. Only the waiter's own
  /// `done` ends the wait early: another thread that wants to wake it must end the connection.
  /// False, at once, when the loop cannot lend its receiving now (TLS, a turn or pause under
  /// way, another waiter receiving); the caller then waits to be woken. A peer's close or a failed
  /// handler breaks the connection on this thread. A pause or a TLS start hands receiving back to
  /// the loop early.
  bool ReceiveInPlace(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
  /// Makes a waiter that receives in place look at its `done` again now, for a thread that has
  /// ended its wait by other means (a cancel or a dispose). Any thread.
  void InterruptReceiveInPlace();

  /// Ends the connection without telling the owner; true for the call that ended it. A TLS
  /// connection first sends close_notify, waiting at most `tlsCloseWait`.
  bool Shutdown(std::chrono::milliseconds tlsCloseWait = std::chrono::milliseconds(0));
  bool Ended() const { return m_ended.load(); }
  /// Waits until no other thread delivers a received buffer of this connection (the receive loop
  /// reads nothing more once the connection has ended).
  void WaitUntilQuiet() const;

 private:
  // Where the receive loop is. Exactly one step of it is live at a time; Lent while a waiter
  // receives in place (Reading while it delivers).
  enum class Chain : uint8_t { Idle, Waiting, Posted, Reading, Parked, Lent };
  enum class Outcome : uint8_t { Empty, More, Broken };
  enum class LentWait : uint8_t { Readable, Woken, TimedOut };
  struct TurnResult {
    Outcome Kind = Outcome::Empty;
    std::string Message;
    std::function<void()> After;  // work the handler left to run once the turn is over
  };

  void PostTurn();
  void ArmWait();
  void OnWaitEnded(const std::error_code& error, size_t count, bool peeked);
  void OnReadable();
  bool EnterTurn();
  void RunTurn();
  TurnResult ReadAvailable();
  void Settle(Chain chain);
  /// Under the state lock: waits for readiness unless a wait is outstanding already.
  void AwaitReadiness();
  bool BeginLending();
  bool MayStayLentLocked() const;
  void WakeLentLocked();
  TurnResult ReceiveLent(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
  /// Waits for the socket or the wake-up descriptor, until `deadline`.
  LentWait AwaitLentReadiness(std::chrono::steady_clock::time_point deadline);
  Outcome ReceiveOnceLent();
  void EndLending(bool broken);
  void EndLendingForPause();
  /// Hands one received buffer to the owner, as a handler.
  void Deliver(ByteBlock& block);
  void PauseReceiving();
  void ResumeReceiving();
  void Break(const std::string& message);

  std::shared_ptr<SocketHandle> m_socket;
  int32_t m_bufferLength;
  std::unique_ptr<TlsSession> m_tlsOwner;
  std::atomic<TlsSession*> m_tls{nullptr};
  std::mutex m_sendMutex;
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_pauseRequested{false};
  // The readiness wait of a plain connection reads this much itself, so that a small message
  // costs one receive call; under TLS it peeks one byte, since the session reads the socket.
  static constexpr size_t kHeadSize = 512;
  std::array<uint8_t, kHeadSize> m_head{};  // only the readiness wait writes it

  // The receive loop's step; guards the Asio socket object too.
  mutable std::mutex m_stateMutex;
  mutable std::condition_variable m_stateChanged;
  Chain m_chain = Chain::Idle;
  std::thread::id m_reader;  // the thread of a running turn
  size_t m_headCount = 0;    // bytes the last wait read into m_head, not yet delivered
  // The readiness wait is a pending Asio operation of its own, which may outlast a lend.
  bool m_waitArmed = false;
  bool m_waitPeeks = false;  // the pending wait reads nothing, so a waiter may receive meanwhile
  // Set once a waiter has asked to receive in place: from then on the wait only peeks, so that
  // the waiters of later calls can take receiving over without cancelling it.
  bool m_peekWaits = false;
  // Wakes a waiter that receives in place; opened by the first lend, signalled under the lock.
  WakeSignal m_lendWake;

  // Set before the first turn and only read by the loop afterwards.
  std::string m_peerClosedText;
  ReceivedHandler m_onReceived;
  BrokenHandler m_onBroken;
};

/// Opens a stream socket for the endpoint's family with the no-delay option and the kernel's buffer
/// sizes (left to the kernel when none), and binds it when `bind` is given. Throws the system's
/// error.
std::shared_ptr<SocketHandle> OpenSocket(const asio::ip::tcp::endpoint& remote,
                                         std::optional<int32_t> kernelBufferLength, bool noDelay,
                                         const asio::ip::tcp::endpoint* bind, bool reuseAddress);

/// Connects within `timeout`. TimeoutException "操作超时" when it takes longer. A refusal is the
/// system's error text when `systemErrorText`, else `refusedText`; a shutdown of the socket (its
/// owner's Dispose) ends the connect as a refusal.
void ConnectSocket(SocketHandle& socket, const asio::ip::tcp::endpoint& remote,
                   std::chrono::milliseconds timeout, bool systemErrorText, const std::string& refusedText);

/// "address:port" of the peer (or, unconnected, of the local end); empty when neither is known.
/// IPv6 addresses come in brackets.
std::string EndPointText(int fd);
/// "address:port" of the local end; empty when unknown.
std::string LocalEndPointText(int fd);
/// "address:port" of an IPv4 or IPv6 socket address; empty for other families.
std::string SockAddrText(const sockaddr* address);
/// Splits "address:port" at its last colon; false for text without one.
bool SplitEndPointText(const std::string& text, std::string& address, int32_t& port);

}  // namespace Corvane::detail
