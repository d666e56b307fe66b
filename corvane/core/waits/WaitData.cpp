#include <corvane/core/waits/WaitData.h>

#include <corvane/core/BlockingScope.h>

#include <algorithm>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

// Longer waits are cut to this, so that adding them to the clock cannot overflow.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

std::chrono::milliseconds Bounded(std::chrono::milliseconds timeout) {
  return std::clamp(timeout, std::chrono::milliseconds::zero(), kLongestWait);
}

}  // namespace

WaitDataBase::~WaitDataBase() {
  EndRegistration();
}

WaitDataStatus WaitDataBase::Status() const {
  std::lock_guard lock(m_mutex);
  return m_status;
}

bool WaitDataBase::Set() {
  std::lock_guard lock(m_mutex);
  if (IsDisposedLocked()) return false;
  return WakeLocked(WaitDataStatus::SetRunning);
}

void WaitDataBase::Cancel() {
  std::lock_guard lock(m_mutex);
  // An answer that is in but not yet picked up must survive a disconnect that follows it.
  if (IsDisposedLocked() || m_status == WaitDataStatus::SetRunning) return;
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
  {
    std::lock_guard lock(m_mutex);
    m_status = WaitDataStatus::Disposed;
    m_signalled = true;
    m_woken.notify_all();
  }
  DisposableObject::Dispose(disposing);
}

bool WaitDataBase::WakeLocked(WaitDataStatus status) {
  m_status = status;
  m_signalled = true;
  m_woken.notify_all();
  return true;
}

void WaitDataBase::ResetLocked() {
  m_status = WaitDataStatus::Default;
  m_signalled = false;
}

WaitDataStatus WaitDataBase::WaitFor(std::chrono::milliseconds timeout) {
  BlockingScope blocking;
  if (DelayModel()) return PollFor(timeout);
  std::unique_lock lock(m_mutex);
  const bool woken =
      m_woken.wait_for(lock, Bounded(timeout), [this] { return m_signalled || IsDisposedLocked(); });
  if (!woken) return m_status = WaitDataStatus::Overtime;
  m_signalled = false;
  return m_status;
}

WaitDataStatus WaitDataBase::PollFor(std::chrono::milliseconds timeout) {
  const double looks =
      static_cast<double>(Bounded(timeout).count()) / static_cast<double>(kDelayPeriod.count());
  std::unique_lock lock(m_mutex);
  for (int64_t look = 0; static_cast<double>(look) < looks; ++look) {
    if (m_status != WaitDataStatus::Default) return m_status;
    m_woken.wait_for(lock, kDelayPeriod, [this] { return IsDisposedLocked(); });
  }
  if (!IsDisposedLocked()) m_status = WaitDataStatus::Overtime;
  return m_status;
}

Task<WaitDataStatus> WaitDataBase::WaitForAsync(std::chrono::milliseconds timeout) {
  if (DelayModel()) return RunOnPool([this, timeout] { return PollFor(timeout); });
  try {
    return Task<WaitDataStatus>::FromResult(WaitFor(timeout));
  } catch (...) {
    return Task<WaitDataStatus>::FromException(std::current_exception());
  }
}

}  // namespace Corvane
