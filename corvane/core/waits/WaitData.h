#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <type_traits>
#include <utility>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/waits/IWaitResult.h>
#include <corvane/core/waits/WaitDataStatus.h>

namespace Corvane {

class WaitHandlePool;

/// The part of a waiter that does not depend on its record: status, wake-up and cancellation.
/// Every operation may be called from any thread.
///
/// A wake-up (Set, Cancel, a stop token) given before Wait is kept, so an answer that overtakes its
/// requester is not lost; one wake-up releases one Wait. Dispose wakes every Wait with Disposed,
/// and a disposed waiter stays Disposed.
class WaitDataBase : public DisposableObject {
 public:
  /// In delay mode Wait looks at the status every 10 ms instead of waiting to be woken.
  static constexpr std::chrono::milliseconds kDelayPeriod{10};

  using DisposableObject::Dispose;

  bool DelayModel() const noexcept { return m_delayModel.load(std::memory_order_relaxed); }
  void SetDelayModel(bool value) noexcept { m_delayModel.store(value, std::memory_order_relaxed); }
  WaitDataStatus Status() const;

  /// Status SetRunning, and wakes a Wait. False once disposed.
  bool Set();
  /// Status Canceled, and wakes a Wait; does nothing once answered (SetRunning) or disposed.
  void Cancel();
  /// Cancels this waiter when `token` is stopped (at once when it already is). Ends the
  /// registration of an earlier token; Reset and Dispose end this one.
  void SetCancellationToken(std::stop_token token);

  /// Waits at most `timeout`, in whole milliseconds (truncated; negative counts as 0). Returns
  /// SetRunning, Canceled or Disposed when woken; otherwise sets and returns Overtime.
  template <class Rep, class Period>
  WaitDataStatus Wait(std::chrono::duration<Rep, Period> timeout) {
    return WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  }
  /// Wait as a task. In event mode it blocks the caller as Wait does and returns a completed task.
  /// In delay mode it waits on the worker pool; the task ends Canceled when the waiter is reset (a
  /// pooled waiter given back with Destroy), so a reused waiter never answers for an earlier
  /// request, and Disposed when the waiter is disposed or destroyed.
  template <class Rep, class Period>
  Task<WaitDataStatus> WaitAsync(std::chrono::duration<Rep, Period> timeout) {
    return WaitForAsync(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  }

 protected:
  WaitDataBase() = default;
  ~WaitDataBase() override;
  void Dispose(bool disposing) override;

  /// Guards the status and whatever a subclass keeps with it.
  std::mutex& Mutex() const { return m_signal->Mutex; }
  // Used with Mutex() held.
  bool IsDisposedLocked() const { return m_signal->Status == WaitDataStatus::Disposed; }
  bool WakeLocked(WaitDataStatus status);
  void ResetLocked();
  /// The hot path's wake: marks `status` under the lock and hands back what to notify once the
  /// lock is released, so that the woken waiter does not find the lock still held.
  class PendingWake;
  PendingWake MarkLocked(WaitDataStatus status);

  /// Ends the token registration. Never call it with a lock held: it waits for a running callback.
  void EndRegistration();

 private:
  friend class WaitHandlePool;

  struct CancelOnStop {
    WaitDataBase* Self;
    void operator()() const noexcept { Self->Cancel(); }
  };
  using Registration = std::stop_callback<CancelOnStop>;

  /// What a wait looks at. A delay-mode WaitAsync task shares it, so it may outlive the waiter.
  struct Signal {
    std::mutex Mutex;
    std::condition_variable Woken;
    WaitDataStatus Status = WaitDataStatus::Default;
    bool Signalled = false;
    uint64_t Round = 0;  // counts the resets; a poll begun in an earlier round ends
  };

 protected:
  class PendingWake {
   public:
    PendingWake() = default;
    explicit PendingWake(std::shared_ptr<Signal> signal) : m_signal(std::move(signal)) {}
    PendingWake(PendingWake&&) = default;
    PendingWake& operator=(PendingWake&&) = default;
    ~PendingWake() {
      if (m_signal) m_signal->Woken.notify_all();
    }

   private:
    std::shared_ptr<Signal> m_signal;
  };

 private:
  WaitDataStatus WaitFor(std::chrono::milliseconds timeout);
  static WaitDataStatus PollFor(Signal& signal, uint64_t round, std::chrono::milliseconds timeout);
  Task<WaitDataStatus> WaitForAsync(std::chrono::milliseconds timeout);
  uint64_t Round() const;
  void EndSignal(WaitDataStatus status);

  const std::shared_ptr<Signal> m_signal = std::make_shared<Signal>();
  std::atomic<bool> m_delayModel{false};
  // The pool's bookkeeping, guarded by the pool's lock.
  bool m_registered = false;
  int64_t m_registeredSign = 0;
  std::mutex m_registrationMutex;
  std::unique_ptr<Registration> m_registration;  // declared last, so it ends first
};

/// One waiter that carries a record T: the request while it is pending, the answer once Set(T) has
/// run, T{} when idle. T is a plain value for a lone waiter, or std::shared_ptr<IWaitResult> for
/// the waiters of a WaitHandlePool.
template <class T>
class WaitData : public WaitDataBase {
  static_assert(std::is_default_constructible_v<T> && std::is_move_assignable_v<T>,
                "WaitData: the record needs a default value and move assignment");

 public:
  WaitData() = default;
  ~WaitData() override = default;

  using WaitDataBase::Dispose;

  /// A copy of the record carried.
  T WaitResult() const {
    std::lock_guard lock(Mutex());
    return m_waitResult;
  }
  /// The answer as an R, or null when it is absent or of another type (the peer picks the type).
  template <class R>
  std::shared_ptr<R> WaitResultAs() const requires std::is_same_v<T, std::shared_ptr<IWaitResult>> {
    return std::dynamic_pointer_cast<R>(WaitResult());
  }

  using WaitDataBase::Set;
  /// Stores the answer, then sets SetRunning and wakes a Wait. False once disposed.
  bool Set(T waitResult) {
    [[maybe_unused]] T replaced;  // released after the lock
    PendingWake wake;             // notifies after the lock
    std::lock_guard lock(Mutex());
    if (IsDisposedLocked()) return false;
    replaced = std::exchange(m_waitResult, std::move(waitResult));
    wake = MarkLocked(WaitDataStatus::SetRunning);
    return true;
  }
  /// Stores the record only: no status change, no wake-up.
  void SetResult(T waitResult) {
    [[maybe_unused]] T replaced;
    std::lock_guard lock(Mutex());
    if (IsDisposedLocked()) return;
    replaced = std::exchange(m_waitResult, std::move(waitResult));
  }
  /// Back to idle: status Default, record cleared, a pending wake-up dropped, the token
  /// registration ended, a delay-mode wait in progress ended with Canceled. False (and nothing
  /// changes) once disposed.
  bool Reset() {
    EndRegistration();
    [[maybe_unused]] T cleared;
    std::lock_guard lock(Mutex());
    if (IsDisposedLocked()) return false;
    cleared = std::exchange(m_waitResult, T{});
    ResetLocked();
    return true;
  }

 protected:
  void Dispose(bool disposing) override {
    [[maybe_unused]] T cleared;
    {
      std::lock_guard lock(Mutex());
      cleared = std::exchange(m_waitResult, T{});
    }
    WaitDataBase::Dispose(disposing);
  }

 private:
  T m_waitResult{};
};

}  // namespace Corvane
