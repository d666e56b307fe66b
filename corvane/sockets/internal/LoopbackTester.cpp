/*
 * Carries bytes from a sending side to feeding loops through a bounded queue, and times how long a
 * batch of messages takes to come out. One condition variable wakes the loops, Run and Dispose
 * alike, so each waiter rechecks its own condition. AddLoop must come before the matching RunLoop,
 * or Dispose could return while that loop still feeds.
 */
#include <corvane/sockets/internal/LoopbackTester.h>

#include <limits>
#include <vector>

#include <corvane/core/WorkerPool.h>

namespace Corvane::detail {

namespace {

constexpr const char* kTimeoutText = "操作超时";

// Set on the feeding threads, whose own Dispose cannot wait for themselves.
thread_local bool t_feeding = false;

}  // namespace

void LoopbackTester::Queue(std::span<const uint8_t> bytes) {
  m_queue.Enqueue(QueueDataBytes::CreateNew(bytes, 0, static_cast<int32_t>(bytes.size())));
  // Enqueue may wait for room, so it runs before taking the lock that the loops need to dequeue.
  // Locking afterwards keeps the notice from falling between a loop's failed TryDequeue and its
  // wait.
  std::lock_guard lock(m_mutex);
  m_changed.notify_all();
}

void LoopbackTester::Count() {
  std::lock_guard lock(m_mutex);
  ++m_count;
  m_changed.notify_all();
}

void LoopbackTester::AddLoop() {
  std::lock_guard lock(m_mutex);
  ++m_loops;
}

void LoopbackTester::RunLoop(const std::function<void(QueueDataBytes&)>& feed) {
  t_feeding = true;
  QueueDataBytes item(std::vector<uint8_t>{});
  while (Next(item)) feed(item);
  t_feeding = false;
  std::lock_guard lock(m_mutex);
  --m_loops;
  m_changed.notify_all();
}

bool LoopbackTester::Next(QueueDataBytes& item) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_disposed) return false;
    if (m_queue.TryDequeue(item)) return true;
    m_changed.wait(lock);
  }
}

bool LoopbackTester::TryNext(QueueDataBytes& item) {
  std::lock_guard lock(m_mutex);
  return !m_disposed && m_queue.TryDequeue(item);
}

bool LoopbackTester::Disposed() const {
  std::lock_guard lock(m_mutex);
  return m_disposed;
}

std::chrono::steady_clock::duration LoopbackTester::Run(std::function<void()> sends, int32_t expectedCount,
                                                        std::chrono::milliseconds timeout) {
  const auto started = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(m_mutex);
    m_count = 0;
  }
  auto task = RunOnPool(std::move(sends));
  // A failed send wakes Run at once instead of at the timeout; the captured self keeps the tester
  // alive if Run has already left.
  task.OnCompleted([self = shared_from_this()] {
    std::lock_guard lock(self->m_mutex);
    self->m_changed.notify_all();
  });
  std::unique_lock lock(m_mutex);
  m_changed.wait_until(lock, started + timeout,
                       [&] { return m_disposed || m_count >= expectedCount || task.IsFaulted(); });
  // Disposal ends the wait early too: with 99 of 100 messages counted, it leads to the timeout
  // exception.
  const bool arrived = m_count >= expectedCount;
  lock.unlock();
  if (task.IsFaulted()) std::rethrow_exception(task.Exception());
  if (!arrived) throw TimeoutException(kTimeoutText);
  return std::chrono::steady_clock::now() - started;
}

void LoopbackTester::Dispose() {
  // A sender waiting for room must not wait for loops that have ended.
  m_queue.SetOverflowWait(false);
  m_queue.SetMaxSize(std::numeric_limits<int64_t>::max());
  std::unique_lock lock(m_mutex);
  m_disposed = true;
  m_changed.notify_all();
  // A feeding thread still counts in m_loops, so waiting for zero on it would never end.
  if (!t_feeding) m_changed.wait(lock, [&] { return m_loops == 0; });
}

}  // namespace Corvane::detail
