/*
 * Moves raw bytes over a socket without blocking inside send or recv. Both calls pass
 * MSG_DONTWAIT; on EAGAIN the sender goes to WaitSocket, where the deadline is kept, while the
 * receiver just reports WouldBlock. Socket errors surface as TlsException with the system's text.
 */
#include <corvane/sockets/tls/TlsSocketIo.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/sockets/tls/TlsExceptions.h>

namespace Corvane::detail {

namespace {

constexpr const char* kIncompleteSend = "发送数据不完全";

[[noreturn]] void ThrowSocketError(int error) {
  throw TlsException(std::system_category().message(error));
}

// Rounds up, so 0.4 ms left polls for 1 ms instead of spinning at 0. No deadline gives -1, poll's
// endless wait.
int PollTimeoutMs(SocketDeadline deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX));
}

}  // namespace

void ThrowTimeout() {
  throw TimeoutException(StringResStore::GetDescription(CorvaneStatus::Overtime));
}

bool WaitSocket(int fd, short events, SocketDeadline deadline) {
  BlockingScope blocking;
  for (;;) {
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, PollTimeoutMs(deadline));
    if (ready > 0) return true;
    if (ready == 0) {
      // A zero result before the deadline can come from the INT32_MAX cap, so the wait goes on.
      if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
      continue;
    }
    if (errno != EINTR) ThrowSocketError(errno);
  }
}

void SendAll(int fd, std::span<const uint8_t> bytes, SocketDeadline deadline) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      // A partial send goes on with the rest: 10 of 25 bytes gone leaves 15.
      bytes = bytes.subspan(static_cast<size_t>(sent));
    } else if (sent == 0) {
      throw TlsException(kIncompleteSend);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitSocket(fd, POLLOUT, deadline)) ThrowTimeout();
    } else if (errno != EINTR) {
      ThrowSocketError(errno);
    }
  }
}

Received ReceiveSome(int fd, std::span<uint8_t> buffer) {
  for (;;) {
    ssize_t count = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (count > 0) return {.Count = static_cast<size_t>(count)};
    // Zero means end of stream only for a non-empty buffer, so callers must pass room for at least
    // one byte.
    if (count == 0) return {.EndOfStream = true};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {.WouldBlock = true};
    if (errno != EINTR) ThrowSocketError(errno);
  }
}

}  // namespace Corvane::detail
