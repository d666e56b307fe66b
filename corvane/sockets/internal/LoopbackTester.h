#pragma once
// What the TCP and UDP adapter testers share: the queue between an adapter's send side and its
// receive side, the count of messages that came out, the life of the feeding loops and the wait of
// Run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include <corvane/buffers/QueueDataBytes.h>
#include <corvane/core/queues/IntelligentDataQueue.h>

namespace Corvane::detail {

/// Held by shared_ptr (Run hands itself to the send task). Safe to use from any thread.
class LoopbackTester : public std::enable_shared_from_this<LoopbackTester> {
 public:
  static constexpr int64_t kQueueLength = int64_t{10} * 1024 * 1024;

  LoopbackTester() : m_queue(kQueueLength) {}

  /// The adapter's send side: queues a copy of `bytes`; waits while the queue is full.
  void Queue(std::span<const uint8_t> bytes);
  /// One message came out.
  void Count();

  /// Registers a feeding loop, before it is started.
  void AddLoop();
  /// Runs a feeding loop registered with AddLoop: `feed` is called with each queued item (waiting
  /// for one while there is none) until Dispose. Items it takes itself with TryNext are its own.
  void RunLoop(const std::function<void(QueueDataBytes&)>& feed);
  /// The next queued item without waiting; false when there is none or once disposed.
  bool TryNext(QueueDataBytes& item);
  bool Disposed() const;

  /// Resets the count, runs `sends` on a pool task and waits until `expectedCount` messages came
  /// out. Returns the time taken; TimeoutException "操作超时" after `timeout`; rethrows a failure of
  /// the sends.
  std::chrono::steady_clock::duration Run(std::function<void()> sends, int32_t expectedCount,
                                          std::chrono::milliseconds timeout);
  /// Ends the loops and waits until none of them feeds the adapter (unless called from one); wakes
  /// every waiter.
  void Dispose();

 private:
  /// Waits for an item; false once disposed.
  bool Next(QueueDataBytes& item);

  IntelligentDataQueue<QueueDataBytes> m_queue;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int64_t m_count = 0;
  int32_t m_loops = 0;  // loops not yet ended
  bool m_disposed = false;
};

}  // namespace Corvane::detail
