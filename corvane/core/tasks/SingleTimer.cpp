#include <corvane/core/tasks/SingleTimer.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <corvane/core/TimerService.h>

namespace Corvane {

using Clock = TimerService::Clock;

// The state a tick needs. Scheduled ticks hold it weakly, so a timer that is gone ticks no more; a
// tick that runs holds it strongly, so the handler may dispose or even destroy its own timer.
struct SingleTimer::Ticker {
  SingleTimer* owner = nullptr;
  std::any state;
  StateHandler handler;
  std::chrono::milliseconds period{0};
  std::atomic<bool> pause{false};
  std::atomic<int64_t> count{0};

  std::mutex mutex;
  std::condition_variable idle;
  bool stopped = false;
  bool running = false;  // a handler runs now, on `runner`
  std::thread::id runner;
  Clock::time_point due;
  TimerService::Id pending = 0;

  static void Schedule(const std::shared_ptr<Ticker>& ticker);
  static void Tick(const std::weak_ptr<Ticker>& weak);
  void Stop();
};

// Called with the ticker's mutex held.
void SingleTimer::Ticker::Schedule(const std::shared_ptr<Ticker>& ticker) {
  std::weak_ptr<Ticker> weak = ticker;
  ticker->pending = TimerService::Default().ScheduleAt(ticker->due, [weak] { Tick(weak); });
}

void SingleTimer::Ticker::Tick(const std::weak_ptr<Ticker>& weak) {
  auto ticker = weak.lock();
  if (!ticker) return;
  {
    std::lock_guard lock(ticker->mutex);
    if (ticker->stopped) return;
    // The next tick is armed before the handler runs, so a slow handler makes later ticks skip.
    if (ticker->period > std::chrono::milliseconds::zero()) {
      ticker->due = std::max(ticker->due + ticker->period, Clock::now());
      Schedule(ticker);
    }
    if (ticker->pause.load() || ticker->running) return;
    ticker->running = true;
    ticker->runner = std::this_thread::get_id();
  }
  ticker->count.fetch_add(1);
  try {
    ticker->handler(*ticker->owner, ticker->state);
  } catch (...) {
    // A failing handler loses its tick only; the timer keeps ticking.
  }
  {
    std::lock_guard lock(ticker->mutex);
    ticker->running = false;
    ticker->runner = {};
  }
  ticker->idle.notify_all();
}

void SingleTimer::Ticker::Stop() {
  std::lock_guard lock(mutex);
  stopped = true;
  TimerService::Default().Cancel(pending);
}

SingleTimer::SingleTimer(Arm, std::any state, std::chrono::milliseconds period, StateHandler handler)
    : m_ticker(std::make_shared<Ticker>()) {
  m_ticker->owner = this;
  m_ticker->state = std::move(state);
  m_ticker->handler = std::move(handler);
  m_ticker->period = period;
  std::lock_guard lock(m_ticker->mutex);
  m_ticker->due = Clock::now();
  Ticker::Schedule(m_ticker);
}

SingleTimer::~SingleTimer() {
  m_ticker->Stop();
  // The handler is given this object, so it must be done with it before the memory goes.
  std::unique_lock lock(m_ticker->mutex);
  m_ticker->idle.wait(lock,
                      [&] { return !m_ticker->running || m_ticker->runner == std::this_thread::get_id(); });
}

bool SingleTimer::Pause() const {
  return m_ticker->pause.load();
}
void SingleTimer::SetPause(bool pause) {
  m_ticker->pause.store(pause);
}
int64_t SingleTimer::Count() const {
  return m_ticker->count.load();
}
void SingleTimer::SetCount(int64_t count) {
  m_ticker->count.store(count);
}

void SingleTimer::Dispose(bool disposing) {
  m_ticker->Stop();
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
