#pragma once
// Socket calls of the TLS engine (internal). They work on blocking and non-blocking descriptors
// alike, never raise SIGPIPE, retry on EINTR, and announce their waits as blocking.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Corvane::detail {

using SocketDeadline = std::optional<std::chrono::steady_clock::time_point>;

/// Waits until the socket is ready for `events` (POLLIN, POLLOUT) or has an error or hang-up.
/// False when the deadline passed first.
bool WaitSocket(int fd, short events, SocketDeadline deadline);

/// Sends every byte, waiting for room; throws TimeoutException "操作超时" past the deadline and
/// TlsException with the system's text on a socket error.
void SendAll(int fd, std::span<const uint8_t> bytes, SocketDeadline deadline);

/// The outcome of one receive without waiting.
struct Received {
  size_t Count = 0;          ///< bytes received
  bool WouldBlock = false;   ///< nothing there now
  bool EndOfStream = false;  ///< the peer ended the TCP stream
};
/// Receives what is there now; throws TlsException with the system's text on a socket error.
Received ReceiveSome(int fd, std::span<uint8_t> buffer);

/// The time-out failure of the engine: TimeoutException "操作超时".
[[noreturn]] void ThrowTimeout();

}  // namespace Corvane::detail
