#include <corvane/core/waits/WaitData.h>

#include <corvane/core/BlockingScope.h>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/waits/BoundedWait.h>

namespace Corvane {

WaitDataBase::~WaitDataBase() {
  EndRegistration();
  // A delay-mode task that still polls ends now, with the waiter.
  EndSignal(WaitDataStatus::Disposed);
}

WaitDataStatus WaitDataBase::Status() const {
  std::lock_guard lock(Mutex());
  return m_signal->Status;
}

bool WaitDataBase::Set() {
  PendingWake wake;  // declared first: it notifies once the lock is released
  std::lock_guard lock(Mutex());
  if (IsDisposedLocked()) return false;
  wake = MarkLocked(WaitDataStatus::SetRunning);
  return true;
}

void WaitDataBase::Cancel() {
  std::lock_guard lock(Mutex());
  // An answer that is in but not yet picked up must survive a disconnect that follows it.
  if (IsDisposedLocked() || m_signal->Status == WaitDataStatus::SetRunning) return;
  WakeLocked(WaitDataStatus::Canceled);
}

void WaitDataBase::SetCancellationToken(std::stop_token token) {
  std::unique_ptr<Registration> registration;
  if (token.stop_possible())
    registration = std::make_unique<Registration>(std::move(token), CancelOnStop{this});
  {
    std::lock_guard lock(m_registrationMutex);
    std::swap(registration, m_registration);
  }
  // `registration` now holds the earlier one, which ends here, outside every lock.
}

void WaitDataBase::EndRegistration() {
  std::unique_ptr<Registration> registration;
  std::lock_guard lock(m_registrationMutex);
  registration.swap(m_registration);
  // The swap leaves the callback to end after the lock is released, in `registration`'s destructor.
}

void WaitDataBase::Dispose(bool disposing) {
  EndRegistration();
  EndSignal(WaitDataStatus::Disposed);
  DisposableObject::Dispose(disposing);
}

void WaitDataBase::EndSignal(WaitDataStatus status) {
  std::lock_guard lock(Mutex());
  WakeLocked(status);
}

bool WaitDataBase::WakeLocked(WaitDataStatus status) {
  m_signal->Status = status;
  m_signal->Signalled = true;
  m_signal->Woken.notify_all();
  return true;
}

WaitDataBase::PendingWake WaitDataBase::MarkLocked(WaitDataStatus status) {
  m_signal->Status = status;
  m_signal->Signalled = true;
  // The signal is shared, so it outlives a waiter that wakes and drops the waiter at once.
  return PendingWake(m_signal);
}

void WaitDataBase::ResetLocked() {
  m_signal->Status = WaitDataStatus::Default;
  m_signal->Signalled = false;
  ++m_signal->Round;
  m_signal->Woken.notify_all();
}

uint64_t WaitDataBase::Round() const {
  std::lock_guard lock(Mutex());
  return m_signal->Round;
}

WaitDataStatus WaitDataBase::WaitFor(std::chrono::milliseconds timeout) {
  BlockingScope blocking;
  if (DelayModel()) return PollFor(*m_signal, Round(), timeout);
  Signal& signal = *m_signal;
  std::unique_lock lock(signal.Mutex);
  const bool woken = signal.Woken.wait_for(lock, BoundedWait(timeout),
                                           [&] { return signal.Signalled || IsDisposedLocked(); });
  if (!woken) return signal.Status = WaitDataStatus::Overtime;
  signal.Signalled = false;
  return signal.Status;
}

WaitDataStatus WaitDataBase::PollFor(Signal& signal, uint64_t round, std::chrono::milliseconds timeout) {
  const double looks =
      static_cast<double>(BoundedWait(timeout).count()) / static_cast<double>(kDelayPeriod.count());
  std::unique_lock lock(signal.Mutex);
  auto ended = [&] { return signal.Status == WaitDataStatus::Disposed || signal.Round != round; };
  for (int64_t look = 0; static_cast<double>(look) < looks; ++look) {
    if (signal.Round != round) return WaitDataStatus::Canceled;
    if (signal.Status != WaitDataStatus::Default) return signal.Status;
    signal.Woken.wait_for(lock, kDelayPeriod, ended);
  }
  if (signal.Round != round) return WaitDataStatus::Canceled;
  if (signal.Status != WaitDataStatus::Disposed) signal.Status = WaitDataStatus::Overtime;
  return signal.Status;
}

Task<WaitDataStatus> WaitDataBase::WaitForAsync(std::chrono::milliseconds timeout) {
  if (DelayModel()) {
    return RunOnPool(
        [signal = m_signal, round = Round(), timeout] { return PollFor(*signal, round, timeout); });
  }
  try {
    return Task<WaitDataStatus>::FromResult(WaitFor(timeout));
  } catch (...) {
    return Task<WaitDataStatus>::FromException(std::current_exception());
  }
}

}  // namespace Corvane
