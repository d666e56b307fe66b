#pragma once
// A TCP relay on 127.0.0.1 in front of one service, whose links the soak breaks on demand. The
// clients that connect to it reach the service through it; each link has a thread of its own.
//
// Threads: Break and LiveLinks may be called from any thread. The destructor resets every link
// and joins every thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvane::Soak {

class FaultyRelay {
 public:
  enum class Fault {
    Reset,  // both ends closed with SO_LINGER 0, so that both peers get a reset
    Close,  // both ends closed plainly
    Stall,  // nothing forwarded for a while, so that both peers' sends back up; then a reset
  };

  explicit FaultyRelay(int servicePort);
  ~FaultyRelay();
  FaultyRelay(const FaultyRelay&) = delete;
  FaultyRelay& operator=(const FaultyRelay&) = delete;

  int Port() const { return m_port; }
  /// Breaks the live link number `pick` (modulo their count) with `fault`; a stall lasts `stall`.
  /// False when no link is live.
  bool Break(Fault fault, size_t pick, std::chrono::milliseconds stall = {});
  size_t LiveLinks();

 private:
  class Link;

  void Accept();
  void Open(int clientFd);
  /// Joins the threads of the links that have ended; under m_mutex.
  void ReapLocked();

  int m_servicePort;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Link>> m_links;
  std::thread m_acceptor;
};

}  // namespace Corvane::Soak
