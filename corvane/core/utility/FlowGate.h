#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

#include <corvane/core/Task.h>

namespace Corvane {

/// Holds one sender of a byte stream to about Maximum() bytes a second. The sender reports each
/// chunk before it writes it; the gate counts the bytes of the current window and, once they pass
/// Maximum(), pauses the sender for the rest of the time those bytes would take at that rate, at
/// most MaximumPeriod().
///
/// A window opens with the first call in a new whole second of the steady clock, so setting the
/// wall clock has no effect. That opening call is not counted and never pauses: a sender may pass
/// the rate by one chunk per window. The elapsed time of a window is measured up to the call that
/// first passes the limit and then stays fixed until the next window, so later calls in that window
/// pause longer as the count grows.
///
/// Safe to share between threads, though meant for one sender; pauses happen outside the gate's lock.
class FlowGate {
 public:
  static constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
  static constexpr std::chrono::milliseconds kDefaultMaximumPeriod{5000};

  /// Bytes allowed per window; zero or less means no limit. Default kNoLimit.
  int64_t Maximum() const { return m_maximum.load(std::memory_order_relaxed); }
  void SetMaximum(int64_t value) { m_maximum.store(value, std::memory_order_relaxed); }
  /// The longest pause; a negative value counts as zero. Default 5 s.
  std::chrono::milliseconds MaximumPeriod() const { return m_maximumPeriod.load(std::memory_order_relaxed); }
  void SetMaximumPeriod(std::chrono::milliseconds value) {
    m_maximumPeriod.store(value, std::memory_order_relaxed);
  }

  /// Counts `increment` bytes and blocks the calling thread when the window's limit is passed.
  void AddCheckWait(int32_t increment);
  /// The same count; the pause is a timer, and the task completes after it (at once when none).
  Task<void> AddCheckWaitAsync(int32_t increment);

  /// The pause for `total` bytes counted in a window opened `elapsed` ago: zero within the limit,
  /// or when a second or more has gone by; otherwise the time `total` takes at `maximum` bytes a
  /// second, capped at `maximumPeriod`, less `elapsed`, and never below zero.
  static std::chrono::milliseconds PauseFor(int64_t total, int64_t maximum,
                                            std::chrono::milliseconds maximumPeriod,
                                            std::chrono::milliseconds elapsed);

 private:
  using Clock = std::chrono::steady_clock;

  /// Counts the bytes; the pause when the limit is passed (possibly zero), else nothing.
  std::optional<std::chrono::milliseconds> Count(int32_t increment);

  std::atomic<int64_t> m_maximum{kNoLimit};
  std::atomic<std::chrono::milliseconds> m_maximumPeriod{kDefaultMaximumPeriod};

  std::mutex m_mutex;
  /// The whole second of the current window; the lowest value so that the first call opens one.
  int64_t m_timeTick = std::numeric_limits<int64_t>::min();
  int64_t m_transferLength = 0;
  Clock::time_point m_windowStart;
  /// The window's elapsed time, fixed when its limit was first passed.
  std::optional<std::chrono::milliseconds> m_stoppedElapsed;
};

}  // namespace Corvane
