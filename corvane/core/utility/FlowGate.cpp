/*
 * Turns the bytes reported in the current window into a pause and spends it in one of two ways: by
 * sleeping on the calling thread or by a timer that completes a task. Both entry points take their
 * decision from Count, which updates the window under the mutex and leaves the arithmetic to
 * PauseFor.
 */
#include <corvane/core/utility/FlowGate.h>

#include <algorithm>
#include <thread>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/TimerService.h>

namespace Corvane {

namespace {

constexpr std::chrono::milliseconds kWindow{1000};

}  // namespace

std::chrono::milliseconds FlowGate::PauseFor(int64_t total, int64_t maximum,
                                             std::chrono::milliseconds maximumPeriod,
                                             std::chrono::milliseconds elapsed) {
  if (maximum <= 0 || total <= maximum || elapsed >= kWindow) return std::chrono::milliseconds::zero();
  const double cap = static_cast<double>(std::max<int64_t>(maximumPeriod.count(), 0));
  // Real arithmetic: the ratio can pass any integer range long before the cap applies.
  const double needed = static_cast<double>(total) / static_cast<double>(maximum) * 1000.0;
  // With 3000 bytes at 1000 a second and 400 ms elapsed, a 5000 ms cap gives 3000 - 400 = 2600 ms,
  // while a 1000 ms cap gives 600 ms. std::clamp needs a cap that is not below zero, which the max
  // above ensures.
  const double pause = std::clamp(std::min(cap, needed) - static_cast<double>(elapsed.count()), 0.0, cap);
  return std::chrono::milliseconds(static_cast<int64_t>(pause));
}

std::optional<std::chrono::milliseconds> FlowGate::Count(int32_t increment) {
  const int64_t maximum = Maximum();
  const auto maximumPeriod = MaximumPeriod();
  std::lock_guard lock(m_mutex);
  const auto now = Clock::now();
  const int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (second > m_timeTick) {
    m_timeTick = second;
    m_transferLength = 0;
    m_windowStart = now;
    m_stoppedElapsed.reset();
    return std::nullopt;
  }
  m_transferLength += increment;
  if (maximum <= 0 || m_transferLength <= maximum) return std::nullopt;
  if (!m_stoppedElapsed) {
    m_stoppedElapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_windowStart);
  }
  return PauseFor(m_transferLength, maximum, maximumPeriod, *m_stoppedElapsed);
}

void FlowGate::AddCheckWait(int32_t increment) {
  const auto pause = Count(increment);
  if (!pause) return;
  if (*pause <= std::chrono::milliseconds::zero()) {
    std::this_thread::yield();
    return;
  }
  BlockingScope blocking;
  std::this_thread::sleep_for(*pause);
}

Task<void> FlowGate::AddCheckWaitAsync(int32_t increment) {
  const auto pause = Count(increment);
  if (!pause || *pause <= std::chrono::milliseconds::zero()) return CompletedTask();
  TaskSource<void> done;
  // The lambda holds its own copy of the source because the local one is gone when the timer
  // fires.
  TimerService::Default().Schedule(*pause, [done] { done.SetResult(); });
  return done.GetTask();
}

}  // namespace Corvane
