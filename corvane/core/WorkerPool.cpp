#include <corvane/core/WorkerPool.h>

#include <thread>

namespace Corvane {

WorkerPool::WorkerPool(std::chrono::milliseconds idleTimeout) : m_idleTimeout(idleTimeout) {}

WorkerPool::~WorkerPool() {
  std::unique_lock lock(m_mutex);
  m_stopping = true;
  m_queue.clear();
  m_workReady.notify_all();
  m_allStopped.wait(lock, [&] { return m_threads == 0; });
}

WorkerPool& WorkerPool::Default() {
  static auto* pool = new WorkerPool();
  return *pool;
}

void WorkerPool::Post(std::function<void()> work) {
  std::unique_lock lock(m_mutex);
  if (m_stopping) return;
  m_queue.push_back(std::move(work));
  if (m_idle >= m_queue.size() || m_threads >= kMaxThreads) {
    // Notified after unlocking, so that the woken worker does not find the lock still held; the
    // pool outlives every worker.
    lock.unlock();
    m_workReady.notify_one();
    return;
  }
  ++m_threads;
  try {
    std::thread([this] { WorkerLoop(); }).detach();
  } catch (...) {
    --m_threads;  // Out of threads: the queued work waits for a running one.
  }
}

void WorkerPool::SetMinimumThreads(size_t count) {
  std::lock_guard lock(m_mutex);
  m_minimum = count;
}

size_t WorkerPool::ThreadCount() const {
  std::lock_guard lock(m_mutex);
  return m_threads;
}

size_t WorkerPool::IdleCount() const {
  std::lock_guard lock(m_mutex);
  return m_idle;
}

void WorkerPool::WorkerLoop() {
  std::unique_lock lock(m_mutex);
  while (true) {
    if (m_queue.empty()) {
      ++m_idle;
      bool woke = m_workReady.wait_for(lock, m_idleTimeout, [&] { return m_stopping || !m_queue.empty(); });
      --m_idle;
      if (m_stopping || (!woke && m_threads > m_minimum)) break;
      if (m_queue.empty()) continue;
    }
    auto work = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    try {
      work();
    } catch (...) {
      // Work reports its own failures (RunOnPool stores them in the task).
    }
    work = nullptr;
    lock.lock();
  }
  if (--m_threads == 0) m_allStopped.notify_all();
}

}  // namespace Corvane
