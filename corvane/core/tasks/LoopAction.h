#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/tasks/RunStatus.h>

namespace Corvane {

/// Runs an action a given number of times, or without end, waiting an interval after each pass (the
/// last one too). Made only through CreateLoopAction, so that RunAsync can keep the loop alive while
/// it runs. Pause, Resume and Dispose may be called from any thread, also from inside the action.
class LoopAction final : public DisposableObject, public std::enable_shared_from_this<LoopAction> {
 public:
  using Action = std::function<void(LoopAction&)>;
  /// The count of a loop without end.
  static constexpr int32_t kEndless = -1;

  /// A loop of `count` passes (negative: without end) with `interval` (whole milliseconds) after each.
  template <class Rep, class Period>
  static std::shared_ptr<LoopAction> CreateLoopAction(int32_t count,
                                                      std::chrono::duration<Rep, Period> interval,
                                                      Action action) {
    const std::chrono::milliseconds period = std::chrono::duration_cast<std::chrono::milliseconds>(interval);
    return Make(count, period, std::move(action));
  }
  static std::shared_ptr<LoopAction> CreateLoopAction(int32_t count, Action action) {
    return Make(count, std::chrono::milliseconds::zero(), std::move(action));
  }
  template <class Rep, class Period>
  static std::shared_ptr<LoopAction> CreateLoopAction(std::chrono::duration<Rep, Period> interval,
                                                      Action action) {
    return CreateLoopAction(kEndless, interval, std::move(action));
  }
  static std::shared_ptr<LoopAction> CreateLoopAction(Action action) {
    return CreateLoopAction(kEndless, std::move(action));
  }

  /// Passes run so far, counted across reruns.
  int32_t ExecutedCount() const { return m_executedCount.load(std::memory_order_acquire); }
  std::chrono::milliseconds Interval() const { return m_interval; }
  int32_t LoopCount() const { return m_loopCount; }
  const Action& ExecuteAction() const { return m_action; }
  Corvane::RunStatus RunStatus() const;

  /// Runs the loop on this thread, once: does nothing unless the status is None. An exception of the
  /// action ends Run and reaches the caller; the status then stays as it was, so only Rerun restarts.
  void Run();
  /// Run on the worker pool; the task holds the loop until the run ends.
  Task<void> RunAsync();
  /// Runs the loop again on this thread (ExecutedCount goes on counting). Does not wait for a run
  /// still in progress: called during one, it starts a second run beside it on the same loop, and
  /// the two share the pass count and the status. Throws ObjectDisposedException once disposed.
  void Rerun();
  Task<void> RerunAsync();

  /// Holds a running loop after the action of its current or next pass, until Resume.
  void Pause();
  /// Releases a paused loop; a pending interval wait ends at once.
  void Resume();

  using DisposableObject::Dispose;

 protected:
  /// Ends the loop after its current pass and wakes it wherever it waits. A counted loop disposed
  /// during its last pass still ends Completed; disposing it again then sets Disposed.
  void Dispose(bool disposing) override;

 private:
  LoopAction(int32_t count, std::chrono::milliseconds interval, Action action);
  static std::shared_ptr<LoopAction> Make(int32_t count, std::chrono::milliseconds interval, Action action);

  void RunPasses();
  /// One pass: the action, then the pause and interval waits. False when the loop reads Disposed.
  bool RunPass();
  void Restart();

  const std::chrono::milliseconds m_interval;
  const int32_t m_loopCount;
  const Action m_action;
  std::atomic<int32_t> m_executedCount{0};

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  Corvane::RunStatus m_status = Corvane::RunStatus::None;
  bool m_signal = false;  // a Resume not yet taken by a wait
};

}  // namespace Corvane
