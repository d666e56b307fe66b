#pragma once
// Loopback TCP helpers of the tests over real sockets: a blocking listener, whole writes and reads
// on raw descriptors, and waits on conditions.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TlsTestSupport.h"

namespace Corvane::Testing {

inline constexpr std::chrono::seconds kWait{10};

/// Waits until `done` holds, checking whenever `Notify` is called; false after kWait.
class Signal {
 public:
  /// Runs `change` under the lock and wakes the waiters.
  template <class Change>
  void Update(Change change) {
    std::lock_guard lock(m_mutex);
    change();
    m_changed.notify_all();
  }
  template <class Pred>
  bool WaitFor(Pred done) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kWait, done);
  }
  std::mutex& Mutex() { return m_mutex; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

/// A blocking POSIX listener on the loopback address of one family, at a port the system chose.
class PlainListener {
 public:
  explicit PlainListener(bool ipv6, int backlog = 16)
      : m_fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0)) {
    sockaddr_storage address{};
    socklen_t length;
    if (ipv6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      length = sizeof(sockaddr_in6);
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof(sockaddr_in);
    }
    EXPECT_EQ(::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(m_fd.Get(), backlog), 0);
    length = sizeof(address);
    ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    m_host = std::string(ipv6 ? "[::1]" : "127.0.0.1") + ":" + std::to_string(m_port);
  }
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  /// The next connection, blocking.
  UniqueFd Accept() const {
    pollfd entry{m_fd.Get(), POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())) != 1) return UniqueFd();
    return UniqueFd(::accept(m_fd.Get(), nullptr, nullptr));
  }

 private:
  UniqueFd m_fd;
  int m_port = 0;
  std::string m_host;
};

inline void WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ASSERT_GT(sent, 0);
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
}

/// Reads exactly `count` bytes; fewer when the stream ends.
inline std::vector<uint8_t> ReadExactly(int fd, size_t count) {
  std::vector<uint8_t> bytes(count);
  size_t got = 0;
  while (got < count) {
    ssize_t received = ::recv(fd, bytes.data() + got, count - got, 0);
    if (received <= 0) break;
    got += static_cast<size_t>(received);
  }
  bytes.resize(got);
  return bytes;
}

/// Polls a state that nothing announces (reference and descriptor counts) until it holds.
template <class Pred>
bool EventuallyTrue(Pred done) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace Corvane::Testing
