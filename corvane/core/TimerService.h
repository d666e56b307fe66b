#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Corvane {

/// One clock thread that hands due actions to the worker pool. Every timer of the framework goes
/// through it, so no timer keeps a thread of its own. Times are on the steady clock. Safe to use
/// from any thread, also from inside an action.
class TimerService {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = uint64_t;

  TimerService();
  /// Stops the clock thread; actions not yet due are dropped.
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  /// The process-wide service; never destroyed.
  static TimerService& Default();

  /// Runs `action` once on the worker pool when `delay` has passed. Returns an id for Cancel.
  Id Schedule(Clock::duration delay, std::function<void()> action);
  Id ScheduleAt(Clock::time_point due, std::function<void()> action);
  /// Removes a pending action; false when it already ran, is running, or was never scheduled.
  bool Cancel(Id id);

 private:
  struct Key {
    Clock::time_point due;
    Id id;
    bool operator<(const Key& other) const { return due != other.due ? due < other.due : id < other.id; }
  };

  void ClockLoop();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<Key, std::function<void()>> m_pending;
  std::map<Id, Clock::time_point> m_dueById;
  Id m_nextId = 1;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace Corvane
