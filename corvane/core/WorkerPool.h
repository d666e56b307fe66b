#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <type_traits>

#include <corvane/core/Task.h>

namespace Corvane {

/// The pool of worker threads behind EasyTask and every ...Async operation. Work often blocks,
/// often on other work of the same pool, so the pool adds a thread whenever work arrives and no
/// thread is idle, and retires threads that stay idle. Safe to use from any thread.
class WorkerPool {
 public:
  static constexpr std::chrono::milliseconds kDefaultIdleTimeout{10000};
  static constexpr size_t kMaxThreads = 2048;

  explicit WorkerPool(std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout);
  /// Waits for the running work to end; queued work that has not started is dropped.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The process-wide pool. It is never destroyed, so work may still run while the process exits.
  static WorkerPool& Default();

  /// Queues `work`. An exception that escapes it is dropped.
  void Post(std::function<void()> work);

  /// Keeps at least this many threads once they have been started (a sizing hint).
  void SetMinimumThreads(size_t count);

  size_t ThreadCount() const;
  size_t IdleCount() const;

 private:
  void WorkerLoop();

  mutable std::mutex m_mutex;
  std::condition_variable m_workReady;
  std::condition_variable m_allStopped;
  std::deque<std::function<void()>> m_queue;
  std::chrono::milliseconds m_idleTimeout;
  size_t m_threads = 0;
  size_t m_idle = 0;
  size_t m_minimum = 0;
  bool m_stopping = false;
};

/// Runs `work` on the default pool and returns the task of its result or failure.
template <class F>
auto RunOnPool(F work) -> Task<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  TaskSource<R> source;
  WorkerPool::Default().Post([source, work = std::move(work)]() mutable { CompleteFrom(source, work); });
  return source.GetTask();
}

}  // namespace Corvane
