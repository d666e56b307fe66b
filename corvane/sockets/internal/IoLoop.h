#pragma once
// The I/O loops (internal to the socket layer; includes Asio). One io_context per core; every
// connection stays on one loop, waits there for readiness and runs its receive path there. Handlers
// may block: another thread then watches the loop's readiness (an idle one woken, or a new one when
// every thread is inside a handler), at once when the handler announces a wait through
// BlockingScope, and within about WatchdogDelay otherwise. Threads beyond the first retire after
// IdleTimeout without work.
//
// The process-wide loops are never destroyed, but they stop when the process exits, before Asio's
// own static objects (its error categories) are destroyed: a completion that ran after them, for
// a connection its owner had just closed, would compare error codes through dead objects.

#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <corvane/core/BlockingScope.h>

namespace Corvane::detail {

class IoLoops;

class IoLoop final : public BlockingScope::Hooks {
 public:
  IoLoop(IoLoops& owner, std::chrono::milliseconds idleTimeout);
  ~IoLoop();
  IoLoop(const IoLoop&) = delete;
  IoLoop& operator=(const IoLoop&) = delete;

  asio::io_context& Context() { return m_context; }

  /// Wraps a completion handler so that its run counts as busy for this loop. The wrapper takes
  /// exactly the arguments the handler takes, so Asio can tell its overloads apart.
  template <class Handler>
  auto Bind(Handler handler) {
    return [ this, handler = std::move(handler) ](
        auto&&... args) mutable requires std::invocable<Handler&, decltype(args)...> {
      Busy busy(*this);
      handler(std::forward<decltype(args)>(args)...);
    };
  }
  /// Runs `work` on this loop.
  template <class Work>
  void Post(Work work) {
    asio::post(m_context, Bind(std::move(work)));
  }

  size_t ThreadCount() const { return m_threads.load(); }
  /// True while some thread is inside a handler.
  bool IsBusy() const;
  /// When the handler that started last has run for longer than `delay`, makes sure once that
  /// another thread watches readiness: an idle one woken, or a new one when every thread is busy.
  void HelpIfStalled(std::chrono::steady_clock::duration delay);
  /// Wakes a thread that sleeps in the loop, if there is one.
  void WakeIdleThread();
  /// Starts one more thread.
  void AddThread();
  /// From a handler on one of this loop's threads: runs `work` on that thread once the handler has
  /// returned and the loop is free for its other threads, so the work may block, as any handler
  /// may. One piece per handler; an earlier one, and any work posted from another thread, goes to
  /// the worker pool. What the work throws is dropped.
  void RunAfterHandler(std::function<void()> work);
  void Stop();
  /// Stops running handlers for good and waits until `deadline` for the threads to come out of
  /// Asio (the calling thread, when it is one of them, excepted); they then wait for the end of
  /// the process.
  void StopUntil(std::chrono::steady_clock::time_point deadline);

  void Enter() noexcept override;
  void Leave() noexcept override;

 private:
  class Busy {
   public:
    explicit Busy(IoLoop& loop);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    IoLoop& m_loop;
  };

  void Run();
  void Park();
  void RunHandedOff(const std::function<void()>& work);

  IoLoops& m_owner;
  asio::io_context m_context;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  std::chrono::milliseconds m_idleTimeout;
  std::atomic<size_t> m_threads{0};
  std::atomic<size_t> m_busy{0};           // threads inside a handler
  std::atomic<size_t> m_blocked{0};        // of those, threads inside an announced wait
  std::atomic<int64_t> m_busySince{0};     // when the latest handler started
  std::atomic<int64_t> m_helpedSince{-1};  // the start of the latest handler help was given for
  std::atomic<bool> m_parkWhenStopped{false};
  std::mutex m_stopMutex;
  std::condition_variable m_stopped;
  std::condition_variable m_parkedForever;
  size_t m_parked = 0;  // under m_stopMutex
};

/// The loops of the process and the watchdog that lends them threads.
class IoLoops {
 public:
  static constexpr std::chrono::milliseconds kDefaultWatchdogDelay{20};
  static constexpr std::chrono::milliseconds kDefaultIdleTimeout{10000};

  explicit IoLoops(size_t loopCount = 0, std::chrono::milliseconds watchdogDelay = kDefaultWatchdogDelay,
                   std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout);
  /// Stops every loop and waits for its threads.
  ~IoLoops();
  IoLoops(const IoLoops&) = delete;
  IoLoops& operator=(const IoLoops&) = delete;

  /// The process-wide loops, one per core; never destroyed, stopped at exit (kExitWait at most
  /// for handlers still running).
  static IoLoops& Default();
  static constexpr std::chrono::milliseconds kExitWait{2000};

  /// The loop for a new connection, in turn.
  IoLoop& Next();
  size_t Count() const { return m_loops.size(); }
  IoLoop& At(size_t index) { return *m_loops[index]; }

  /// Wakes the watchdog: some loop has a busy thread.
  void NoteBusy();

 private:
  /// Ends the watchdog and stops every loop, waiting at most `wait` in all.
  void StopAll(std::chrono::milliseconds wait);

  void Watch();
  /// Adds a thread to every loop stalled for the watchdog delay; true when some loop is fully busy.
  bool LendThreads();

  std::vector<std::unique_ptr<IoLoop>> m_loops;
  std::atomic<size_t> m_next{0};
  std::chrono::milliseconds m_watchdogDelay;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::atomic<bool> m_busyNoted{false};
  std::thread m_watchdog;
};

}  // namespace Corvane::detail
