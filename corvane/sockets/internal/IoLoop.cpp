#include <corvane/sockets/internal/IoLoop.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <asio/error.hpp>

#include <corvane/core/WorkerPool.h>

namespace Corvane::detail {

namespace {

int64_t NowTicks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The loop a thread serves, and the work its last handler left to run after it.
struct LoopThread {
  IoLoop* Loop = nullptr;
  std::function<void()> After;
};

LoopThread& CurrentThread() noexcept {
  thread_local LoopThread thread;
  return thread;
}

/// Makes Asio's error categories now. Objects made before an exit handler is registered are
/// destroyed after it runs, so the loops stop while these are still alive.
void MakeAsioCategories() {
  (void)asio::system_category();
  (void)asio::error::get_netdb_category();
  (void)asio::error::get_addrinfo_category();
  (void)asio::error::get_misc_category();
}

}  // namespace

IoLoop::IoLoop(IoLoops& owner, std::chrono::milliseconds idleTimeout)
    : m_owner(owner), m_context(1), m_work(asio::make_work_guard(m_context)), m_idleTimeout(idleTimeout) {
  AddThread();
}

IoLoop::~IoLoop() {
  Stop();
}

IoLoop::Busy::Busy(IoLoop& loop) : m_loop(loop) {
  m_loop.m_busySince.store(NowTicks(), std::memory_order_relaxed);
  m_loop.m_busy.fetch_add(1);
  m_loop.m_owner.NoteBusy();
}

IoLoop::Busy::~Busy() {
  m_loop.m_busy.fetch_sub(1);
}

bool IoLoop::IsBusy() const {
  return m_busy.load() > 0;
}

void IoLoop::HelpIfStalled(std::chrono::steady_clock::duration delay) {
  if (m_busy.load() == 0) return;
  const int64_t since = m_busySince.load(std::memory_order_relaxed);
  if (NowTicks() - since <= delay.count()) return;
  // Once for each handler that became the latest to start: help given for it lasts.
  if (m_helpedSince.exchange(since) == since) return;
  try {
    if (m_busy.load() >= m_threads.load()) {
      AddThread();
    } else {
      WakeIdleThread();
    }
  } catch (...) {
    m_helpedSince.store(-1);  // try again at the next look
  }
}

void IoLoop::WakeIdleThread() {
  // A loop with one-thread concurrency wakes nobody when one of its threads starts a handler, so
  // an idle thread may sleep while nobody watches readiness. The post wakes one, which then
  // watches; with none idle it waits in the queue for the next free thread.
  asio::post(m_context, [] {});
}

void IoLoop::AddThread() {
  m_threads.fetch_add(1);
  try {
    std::thread([this] { Run(); }).detach();
  } catch (...) {
    m_threads.fetch_sub(1);
    throw;
  }
}

void IoLoop::RunAfterHandler(std::function<void()> work) {
  LoopThread& thread = CurrentThread();
  if (thread.Loop != this) return WorkerPool::Default().Post(std::move(work));
  if (thread.After) return WorkerPool::Default().Post(std::exchange(thread.After, std::move(work)));
  thread.After = std::move(work);
}

void IoLoop::RunHandedOff(const std::function<void()>& work) {
  // Run from inside a handler, a post of a loop with one-thread concurrency stays with the
  // posting thread, and turns a handler arms stay queued until it returns; so the work comes here,
  // between handlers. It starts at once: waking another thread first would cost every short call a
  // switch. A wait it announces wakes or brings in a thread at once; other work gets one from the
  // watchdog once it has run for the watchdog delay.
  Busy busy(*this);
  try {
    work();
  } catch (...) {
    // Work reports its own failures, as on the pool.
  }
}

void IoLoop::Run() {
  BlockingScope::SetThreadHooks(this);
  CurrentThread().Loop = this;
  while (true) {
    size_t ran = m_context.run_one_for(m_idleTimeout);
    if (auto after = std::exchange(CurrentThread().After, nullptr)) {
      if (m_context.stopped()) {
        WorkerPool::Default().Post(std::move(after));
      } else {
        RunHandedOff(after);
      }
    }
    if (m_context.stopped()) {
      if (m_parkWhenStopped.load()) Park();
      break;
    }
    if (ran != 0) continue;
    // Idle for a whole timeout: a spare thread leaves, the first one stays.
    size_t threads = m_threads.load();
    if (threads > 1 && m_threads.compare_exchange_strong(threads, threads - 1)) {
      // Notify under the lock: once it is released, a stop may end and the loop be destroyed.
      std::lock_guard lock(m_stopMutex);
      m_stopped.notify_all();
      return;
    }
  }
  BlockingScope::SetThreadHooks(nullptr);
  CurrentThread().Loop = nullptr;
  std::lock_guard lock(m_stopMutex);
  m_threads.fetch_sub(1);
  m_stopped.notify_all();
}

void IoLoop::Stop() {
  m_work.reset();
  m_context.stop();
  std::unique_lock lock(m_stopMutex);
  m_stopped.wait(lock, [&] { return m_threads.load() == 0; });
}

void IoLoop::StopUntil(std::chrono::steady_clock::time_point deadline) {
  m_parkWhenStopped.store(true);
  m_context.stop();
  const size_t own = CurrentThread().Loop == this ? 1 : 0;
  std::unique_lock lock(m_stopMutex);
  m_stopped.wait_until(lock, deadline, [&] { return m_parked + own >= m_threads.load(); });
}

void IoLoop::Park() {
  // A thread that ended now would run its thread-local clean-ups (OpenSSL's among them) against
  // libraries the exit is tearing down; waiting for the end of the process touches nothing.
  std::unique_lock lock(m_stopMutex);
  ++m_parked;
  m_stopped.notify_all();
  m_parkedForever.wait(lock, [] { return false; });
}

void IoLoop::Enter() noexcept {
  size_t blocked = m_blocked.fetch_add(1) + 1;
  // What this thread waits for may come through the loop, so some other thread must watch it: a
  // new one when every thread now waits, else an idle one, which may be asleep.
  try {
    if (blocked >= m_threads.load()) {
      AddThread();
    } else {
      WakeIdleThread();
    }
  } catch (...) {
    // No thread to spare: the watchdog helps if the loop stalls.
  }
}

void IoLoop::Leave() noexcept {
  m_blocked.fetch_sub(1);
}

IoLoops::IoLoops(size_t loopCount, std::chrono::milliseconds watchdogDelay,
                 std::chrono::milliseconds idleTimeout)
    : m_watchdogDelay(watchdogDelay) {
  if (loopCount == 0) loopCount = std::max(1u, std::thread::hardware_concurrency());
  for (size_t i = 0; i < loopCount; ++i) m_loops.push_back(std::make_unique<IoLoop>(*this, idleTimeout));
  m_watchdog = std::thread([this] { Watch(); });
}

IoLoops::~IoLoops() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_watchdog.join();
  m_loops.clear();
}

IoLoops& IoLoops::Default() {
  static IoLoops* loops = [] {
    MakeAsioCategories();
    auto* made = new IoLoops();
    // A handler blocked in user code beyond the wait is left to run; the others are out of Asio.
    std::atexit([] { Default().StopAll(kExitWait); });
    return made;
  }();
  return *loops;
}

void IoLoops::StopAll(std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_watchdog.joinable()) m_watchdog.join();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (auto& loop : m_loops) loop->StopUntil(deadline);
}

IoLoop& IoLoops::Next() {
  return *m_loops[m_next.fetch_add(1, std::memory_order_relaxed) % m_loops.size()];
}

void IoLoops::NoteBusy() {
  // Cheap while the watchdog is already awake, which is when loops are busy.
  if (m_busyNoted.load(std::memory_order_relaxed) || m_busyNoted.exchange(true)) return;
  std::lock_guard lock(m_mutex);
  m_wake.notify_one();
}

bool IoLoops::LendThreads() {
  bool anyBusy = false;
  for (auto& loop : m_loops) {
    loop->HelpIfStalled(m_watchdogDelay);
    anyBusy = anyBusy || loop->IsBusy();
  }
  return anyBusy;
}

void IoLoops::Watch() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    m_wake.wait(lock, [&] { return m_stopping || m_busyNoted.load(); });
    // Look every half delay while some loop is busy; sleep again once all are idle. The flag is
    // cleared before the last look, so a loop that turns busy after it wakes the watchdog again.
    while (!m_stopping) {
      m_wake.wait_for(lock, m_watchdogDelay / 2, [&] { return m_stopping; });
      if (LendThreads()) continue;
      m_busyNoted.store(false);
      if (!LendThreads()) break;
      m_busyNoted.store(true);
    }
  }
}

}  // namespace Corvane::detail
