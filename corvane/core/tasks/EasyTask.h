#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <corvane/core/Task.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

/// Starts work off the caller's thread: at once on the worker pool, or once after a delay through the
/// shared timer service. All members are static and safe to call from any thread.
class EasyTask {
 public:
  /// Starts `work` on the worker pool; the task carries its result or its failure.
  template <class F>
  static auto Run(F work) {
    return RunOnPool(std::move(work));
  }

  /// Starts `action(status)` on the worker pool; `status` is moved into the work.
  template <class T, class F>
  static Task<void> Run(T status, F action) {
    return RunOnPool([status = std::move(status), action = std::move(action)]() mutable { action(status); });
  }

  /// Runs `action` once on a pool thread when `delay` has passed. An exception that escapes the
  /// action is dropped. The timer service holds the pending action until it fires.
  static void DelayRun(std::chrono::milliseconds delay, std::function<void()> action);

  /// As above, for any duration; it is truncated to whole milliseconds.
  template <class Rep, class Period>
  static void DelayRun(std::chrono::duration<Rep, Period> delay, std::function<void()> action) {
    DelayRun(std::chrono::duration_cast<std::chrono::milliseconds>(delay), std::move(action));
  }

  /// Runs `action(status)` once after `delay`; `status` is moved into the timer.
  template <class Rep, class Period, class T, class F>
  static void DelayRun(std::chrono::duration<Rep, Period> delay, T status, F action) {
    DelayRun(std::chrono::duration_cast<std::chrono::milliseconds>(delay),
             [status = std::move(status), action = std::move(action)]() mutable { action(status); });
  }

  /// The shared completed task; by default the foundation's CompletedTask().
  static Task<void> CompletedTask();
  static void SetCompletedTask(Task<void> task);
};

}  // namespace Corvane
