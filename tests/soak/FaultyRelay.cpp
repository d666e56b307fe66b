#include "FaultyRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/RawSockets.h"

namespace Corvane::Soak {

namespace {

constexpr size_t kForwardChunk = 64 * 1024;
constexpr int kListenBacklog = 128;

using Corvane::Testing::Loopback;
using Corvane::Testing::SetNonBlocking;

void Wake(int eventFd) {
  const uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
  uint64_t count = 0;
  [[maybe_unused]] auto read = ::read(eventFd, &count, sizeof count);
}

// Closes with SO_LINGER 0, which sends a reset in place of the orderly end.
void ResetAndClose(int fd) {
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

}  // namespace

/// One client's connection and the relay's connection to the service, forwarded both ways.
class FaultyRelay::Link {
 public:
  Link(int clientFd, int serviceFd)
      : m_up{clientFd, serviceFd}, m_down{serviceFd, clientFd}, m_wakeFd(::eventfd(0, EFD_CLOEXEC)) {
    m_thread = std::thread([this] { Run(); });
  }
  ~Link() {
    Order(Fault::Reset, {});
    m_thread.join();
    ::close(m_wakeFd);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool Ended() const { return m_ended.load(); }
  void Order(Fault fault, std::chrono::milliseconds stall) {
    {
      std::lock_guard lock(m_orderMutex);
      m_order = fault;
      m_stall = stall;
      m_ordered = true;
    }
    Wake(m_wakeFd);
  }

 private:
  // The bytes of one direction read but not yet written on.
  struct Direction {
    int From;
    int To;
    std::vector<uint8_t> Pending;
    size_t Offset = 0;
    bool FromEnded = false;

    bool Waiting() const { return Offset < Pending.size(); }
  };

  void Run() {
    Loop();
    m_ended = true;
  }

  void Loop() {
    bool stalled = false;
    Clock::time_point stallEnd;
    while (true) {
      pollfd fds[3] = {{m_up.From, 0, 0}, {m_down.From, 0, 0}, {m_wakeFd, POLLIN, 0}};
      if (!stalled) {
        if (!m_up.Waiting() && !m_up.FromEnded) fds[0].events |= POLLIN;
        if (!m_down.Waiting() && !m_down.FromEnded) fds[1].events |= POLLIN;
      }
      if (m_up.Waiting()) fds[1].events |= POLLOUT;
      if (m_down.Waiting()) fds[0].events |= POLLOUT;
      int timeout = -1;
      if (stalled) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stallEnd - Clock::now());
        timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
      }
      if (::poll(fds, 3, timeout) < 0 && errno != EINTR) return End(Fault::Reset);
      if (fds[2].revents & POLLIN) {
        Drain(m_wakeFd);
        std::lock_guard lock(m_orderMutex);
        if (m_ordered && m_order != Fault::Stall) return End(m_order);
        if (m_ordered && !stalled) {
          stalled = true;
          stallEnd = Clock::now() + m_stall;
        }
        m_ordered = false;
      }
      if (stalled && Clock::now() >= stallEnd) return End(Fault::Reset);
      // A hang-up means both directions are over; an error, that the peer reset.
      if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLHUP | POLLNVAL)) return End(Fault::Reset);
      if (!Forward(m_up, fds[0].revents, fds[1].revents)) return End(Fault::Reset);
      if (!Forward(m_down, fds[1].revents, fds[0].revents)) return End(Fault::Reset);
      if (m_up.FromEnded && m_down.FromEnded && !m_up.Waiting() && !m_down.Waiting())
        return End(Fault::Close);
    }
  }

  // Reads what `from` offers and writes what waits; false when the link is broken.
  static bool Forward(Direction& direction, short fromEvents, short toEvents) {
    if (fromEvents & POLLIN) {
      direction.Pending.resize(kForwardChunk);
      const ssize_t n = ::recv(direction.From, direction.Pending.data(), kForwardChunk, 0);
      if (n < 0) {
        direction.Pending.clear();
        if (errno != EAGAIN && errno != EINTR) return false;
      } else if (n == 0) {
        direction.Pending.clear();
        direction.FromEnded = true;
        ::shutdown(direction.To, SHUT_WR);
      } else {
        direction.Pending.resize(static_cast<size_t>(n));
      }
      direction.Offset = 0;
    }
    if ((toEvents & POLLOUT) && direction.Waiting()) {
      const ssize_t n = ::send(direction.To, direction.Pending.data() + direction.Offset,
                               direction.Pending.size() - direction.Offset, MSG_NOSIGNAL);
      if (n < 0) return errno == EAGAIN || errno == EINTR;
      direction.Offset += static_cast<size_t>(n);
    }
    return true;
  }

  void End(Fault how) {
    for (int fd : {m_up.From, m_down.From}) {
      if (how == Fault::Close) {
        ::close(fd);
      } else {
        ResetAndClose(fd);
      }
    }
  }

  using Clock = std::chrono::steady_clock;

  Direction m_up;    // client to service
  Direction m_down;  // service to client
  int m_wakeFd;
  std::mutex m_orderMutex;
  Fault m_order = Fault::Reset;
  std::chrono::milliseconds m_stall{};
  bool m_ordered = false;
  std::atomic<bool> m_ended{false};
  std::thread m_thread;
};

FaultyRelay::FaultyRelay(int servicePort)
    : m_servicePort(servicePort),
      m_listenFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC)) {
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listenFd, kListenBacklog) != 0 ||
      ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(m_listenFd);
    ::close(m_wakeFd);
    throw std::runtime_error("the relay cannot listen: " + std::to_string(errno));
  }
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { Accept(); });
}

FaultyRelay::~FaultyRelay() {
  m_stopping = true;
  Wake(m_wakeFd);
  m_acceptor.join();
  {
    std::lock_guard lock(m_mutex);
    m_links.clear();
  }
  ::close(m_listenFd);
  ::close(m_wakeFd);
}

bool FaultyRelay::Break(Fault fault, size_t pick, std::chrono::milliseconds stall) {
  std::lock_guard lock(m_mutex);
  ReapLocked();
  if (m_links.empty()) return false;
  m_links[pick % m_links.size()]->Order(fault, stall);
  return true;
}

size_t FaultyRelay::LiveLinks() {
  std::lock_guard lock(m_mutex);
  ReapLocked();
  return m_links.size();
}

void FaultyRelay::Accept() {
  while (!m_stopping) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) continue;  // the stop, seen by the loop's condition
    if (!(fds[0].revents & POLLIN)) continue;
    const int clientFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (clientFd >= 0) Open(clientFd);
  }
}

void FaultyRelay::Open(int clientFd) {
  const int serviceFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(m_servicePort);
  if (::connect(serviceFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ResetAndClose(clientFd);
    ::close(serviceFd);
    return;
  }
  SetNonBlocking(clientFd);
  SetNonBlocking(serviceFd);
  std::lock_guard lock(m_mutex);
  ReapLocked();
  m_links.push_back(std::make_unique<Link>(clientFd, serviceFd));
}

void FaultyRelay::ReapLocked() {
  std::erase_if(m_links, [](const std::unique_ptr<Link>& link) { return link->Ended(); });
}

}  // namespace Corvane::Soak
