/*
 * Runs a channel as a mutex-guarded queue of received packages plus a status, with one condition
 * variable for readers and paused writers. ReceivedData fills the queue on the receive path and
 * MoveNext drains it; both recompute the flow state, and ReportFlow tells the other end to pause
 * or go on. Chunks and orders leave through Send, which reaches the connection by way of the
 * weakly held owner. The mutex is released before a package is sent or the owner is called.
 */
#include <corvane/rpc/channels/Channel.h>

#include <algorithm>
#include <utility>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/core/waits/BoundedWait.h>
#include <corvane/rpc/actor/ActorChannels.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {

constexpr const char* kEndedText = "通道已{0}";
constexpr const char* kPauseTimeoutText = "操作超时";

// The status that an end order leaves; none for the other types.
std::optional<ChannelStatus> EndingOf(ChannelDataType type) {
  switch (type) {
    case ChannelDataType::CompleteOrder:
      return ChannelStatus::Completed;
    case ChannelDataType::CancelOrder:
      return ChannelStatus::Cancel;
    case ChannelDataType::DisposeOrder:
      return ChannelStatus::Disposed;
    // HoldOnOrder lands here too, since it pauses the reader without ending the channel; callers
    // treat it separately.
    default:
      return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<Channel> Channel::Make(std::weak_ptr<ActorChannels> owner,
                                       std::optional<std::string> targetId, int32_t id, bool taken) {
  auto channel = std::make_shared<Channel>(Passkey{}, std::move(owner), std::move(targetId), id);
  // With `taken` true a later TrySubscribe fails, because its exchange finds the flag already set.
  channel->m_using.store(taken, std::memory_order_release);
  return channel;
}

Channel::Channel(Passkey, std::weak_ptr<ActorChannels> owner, std::optional<std::string> targetId, int32_t id)
    : m_owner(std::move(owner)), m_targetId(std::move(targetId)), m_id(id) {}

Channel::~Channel() {
  // A pending check holds the channel weakly; this only spares it the trip.
  if (m_idleTimer != 0) TimerService::Default().Cancel(m_idleTimer);
}

// ---- state ----

ChannelStatus Channel::Status() const {
  std::lock_guard lock(m_mutex);
  return m_showHoldOn ? ChannelStatus::HoldOn : m_status;
}

int32_t Channel::Available() const {
  std::lock_guard lock(m_mutex);
  // Orders count as well as chunks: two chunks and a queued CompleteOrder give 3.
  return static_cast<int32_t>(m_queue.size());
}

bool Channel::CanMoveNext() const {
  std::lock_guard lock(m_mutex);
  return !m_queue.empty() || !HasEnded(m_status);
}

bool Channel::CanWrite() const {
  std::lock_guard lock(m_mutex);
  return !HasEnded(m_status);
}

std::optional<std::string> Channel::LastOperationMes() const {
  std::lock_guard lock(m_mutex);
  return m_lastOperationMes;
}

int32_t Channel::CacheCapacity() const {
  std::lock_guard lock(m_mutex);
  return m_cacheCapacity;
}

void Channel::SetCacheCapacity(int32_t capacity) {
  bool report = false;
  {
    std::lock_guard lock(m_mutex);
    m_cacheCapacity = capacity < 0 ? kNegativeCacheCapacity : capacity;
    // A new capacity can turn the flow by itself: with 2000 bytes queued, going from 1024 to 4096
    // makes a full queue free, and the paused writer must hear of it.
    report = DecideFlowLocked();
  }
  if (report) ReportFlow();
}

std::chrono::milliseconds Channel::Timeout() const {
  std::lock_guard lock(m_mutex);
  return m_timeout;
}

void Channel::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  m_timeout = timeout;
}

bool Channel::EndLocked(ChannelStatus status) {
  // The caller holds m_mutex. The first end wins, and the false tells Complete and Cancel to send
  // no order of their own.
  if (HasEnded(m_status)) return false;
  m_status = status;
  return true;
}

void Channel::ThrowEnded() const {
  throw CorvaneException(Format(kEndedText, {ChannelStatusName(m_status)}));
}

// ---- writing ----

void Channel::Write(std::span<const uint8_t> data) {
  {
    std::unique_lock lock(m_mutex);
    if (HasEnded(m_status)) ThrowEnded();
    if (!m_canFree) {
      BlockingScope blocking;
      // An end wakes this wait as well as a go-ahead. The end is tested first afterwards, so a
      // channel that ended during the pause reports that and not a time-out.
      m_changed.wait_for(lock, BoundedWait(m_timeout), [this] { return m_canFree || HasEnded(m_status); });
      if (HasEnded(m_status)) ThrowEnded();
      if (!m_canFree) throw TimeoutException(kPauseTimeoutText);
    }
  }
  // Without RunNow the receiver queues the chunk in order of arrival instead of acting on it at
  // once.
  ChannelPackage package = NewPackage(ChannelDataType::DataOrder, false);
  Send(package, data, true);
}

bool Channel::TryWrite(std::span<const uint8_t> data) noexcept {
  try {
    // Spares the exception for a channel that has already ended; the catch covers an end during
    // the wait, a time-out and a failed send. A paused channel can still block here for up to
    // Timeout.
    if (!CanWrite()) return false;
    Write(data);
    return true;
  } catch (...) {
    return false;
  }
}

template <class F>
auto Channel::Later(F work) {
  // The captured shared_ptr keeps the channel alive until the work has run, so the channel must be
  // owned by a shared_ptr.
  return RunOnPool([self = shared_from_this(), work = std::move(work)]() mutable { return work(*self); });
}

Task<void> Channel::WriteAsync(std::span<const uint8_t> data) {
  return Later(
      [bytes = std::vector<uint8_t>(data.begin(), data.end())](Channel& self) { self.Write(bytes); });
}

Task<bool> Channel::TryWriteAsync(std::span<const uint8_t> data) {
  // An ended channel is answered at once, without the copy or the trip to the pool.
  if (!CanWrite()) return Task<bool>::FromResult(false);
  return Later([bytes = std::vector<uint8_t>(data.begin(), data.end())](Channel& self) {
    return self.TryWrite(bytes);
  });
}

// ---- reading ----

bool Channel::MoveNext() {
  std::unique_lock lock(m_mutex);
  m_showHoldOn = false;
  if (m_queue.empty()) {
    if (HasEnded(m_status)) return false;
    BlockingScope blocking;
    if (!m_changed.wait_for(lock, BoundedWait(m_timeout),
                            [this] { return !m_queue.empty() || HasEnded(m_status); })) {
      // The wait gives false only if its condition still fails at the deadline, with the mutex
      // held again, so Overtime cannot overwrite an ended status here.
      m_status = ChannelStatus::Overtime;
      return false;
    }
    if (m_queue.empty()) return false;
  }
  ChannelPackage package = std::move(m_queue.front());
  m_queue.pop_front();
  m_queuedBytes -= package.Size();
  // Taking a chunk is activity: a slow reader must not lose the tail to the idle check.
  m_lastOperationTime = Clock::now();
  const bool report = DecideFlowLocked();
  bool moved = false;
  const std::optional<ChannelStatus> ending = EndingOf(package.DataType());
  if (ending) {
    // Changes nothing when ReceivedData applied the end on arrival; it matters for an end order
    // that came without RunNow and takes effect at its turn.
    EndLocked(*ending);
  } else if (package.DataType() == ChannelDataType::DataOrder) {
    // A data package with null data still counts as a chunk, an empty one.
    m_currentData = package.TakeData().value_or(std::vector<uint8_t>{});
    moved = true;
  } else if (package.DataType() == ChannelDataType::HoldOnOrder) {
    // Seen even after an end that overtook it, or the reader would stop with data queued.
    if (HasEnded(m_status)) {
      m_showHoldOn = true;
    } else {
      m_status = ChannelStatus::HoldOn;
    }
  } else {
    m_canFree = package.DataType() == ChannelDataType::QueueRun;
    m_changed.notify_all();
  }
  // ReportFlow and Clear lock m_mutex themselves, and it is not recursive.
  lock.unlock();
  if (ending) {
    m_changed.notify_all();
    // Packages queued behind the end order are dropped here, and the flow report is no longer
    // needed.
    Clear();
  } else if (report) {
    ReportFlow();
  }
  return moved;
}

std::optional<std::vector<uint8_t>> Channel::Read() {
  if (!MoveNext()) return std::nullopt;
  // Moving the chunk out leaves GetCurrent empty until the next successful MoveNext.
  return std::move(m_currentData);
}

Task<bool> Channel::MoveNextAsync() {
  return Later([](Channel& self) { return self.MoveNext(); });
}

Task<std::optional<std::vector<uint8_t>>> Channel::ReadAsync() {
  return Later([](Channel& self) { return self.Read(); });
}

// ---- receiving ----

void Channel::ReceivedData(ChannelPackage package) {
  const ChannelDataType type = package.DataType();
  // Types past the last known one are dropped before they can count as activity.
  if (type > ChannelDataType::QueuePause) return;
  bool report = false;
  {
    std::lock_guard lock(m_mutex);
    m_lastOperationTime = Clock::now();
    if (package.RunNow()) {
      if (type == ChannelDataType::QueueRun || type == ChannelDataType::QueuePause) {
        // Applied here and not queued: an end that only writes never reads its queue, so a queued
        // pause would not reach Write.
        m_canFree = type == ChannelDataType::QueueRun;
        m_changed.notify_all();
        return;
      }
      const std::optional<ChannelStatus> ending =
          type == ChannelDataType::HoldOnOrder ? ChannelStatus::HoldOn : EndingOf(type);
      // A type without a status, such as DataOrder, is dropped when it carries RunNow.
      if (!ending) return;
      // The status changes now; the order is queued behind the data, so the reader drains first.
      if (!HasEnded(m_status)) {
        // Once the channel has ended, a later order changes neither status nor message, yet it is
        // still queued below.
        m_status = *ending;
        m_lastOperationMes = package.Message();
      }
    }
    // The state is taken before the package is added: the one that fills the queue pauses the
    // writer from the next on.
    report = DecideFlowLocked();
    m_queuedBytes += package.Size();
    m_queue.push_back(std::move(package));
  }
  m_changed.notify_all();
  if (report) ReportFlow();
}

void Channel::EndByClose() {
  {
    std::lock_guard lock(m_mutex);
    EndLocked(ChannelStatus::Disposed);
  }
  m_changed.notify_all();
}

// ---- flow control ----

bool Channel::DecideFlowLocked() {
  // The floor of 1 makes capacity 0 usable: an empty queue is free (0 < 1) and one byte fills it.
  // With capacity 1024, a package of 3000 bytes arriving at an empty queue is judged at 0 bytes,
  // so the queue stays free; the next one is judged at 3000 and brings the pause.
  m_queueFree = m_queuedBytes < std::max(m_cacheCapacity, 1);
  // While a reporter is running the turn is left to it, since its loop compares the two flags
  // again before it stops.
  return m_queueFree != m_reportedFree && !m_reporting;
}

void Channel::ReportFlow() noexcept {
  std::unique_lock lock(m_mutex);
  if (m_reporting) return;
  m_reporting = true;
  // Bounded: each pass reports a turn that happened meanwhile.
  while (m_reportedFree != m_queueFree) {
    const bool free = m_queueFree;
    // Recorded before the lock is released for the send, so a turn during the send shows up as a
    // new difference. If the reader drains the queue while a pause is going out, m_queueFree
    // becomes true against a reported false, and the next pass sends QueueRun.
    m_reportedFree = free;
    if (HasEnded(m_status)) continue;
    lock.unlock();
    try {
      SendOrder(free ? ChannelDataType::QueueRun : ChannelDataType::QueuePause, std::nullopt);
    } catch (...) {
      // The pause is advisory; a lost order leaves the writer to its own time-out.
    }
    lock.lock();
  }
  // Cleared under the same lock as the last comparison, so no turn can slip in between and go
  // unreported.
  m_reporting = false;
}

// ---- ending ----

void Channel::Complete(const std::optional<std::string>& operationMes) {
  {
    std::lock_guard lock(m_mutex);
    if (!EndLocked(ChannelStatus::Completed)) return;
  }
  m_changed.notify_all();
  // The channel has left the owner's table before the order goes out, so a failed send leaves no
  // entry behind. The send needs only m_owner.
  Clear();
  SendOrder(ChannelDataType::CompleteOrder, operationMes);
}

void Channel::Cancel(const std::optional<std::string>& operationMes) noexcept {
  {
    std::lock_guard lock(m_mutex);
    if (!EndLocked(ChannelStatus::Cancel)) return;
  }
  m_changed.notify_all();
  Clear();
  try {
    SendOrder(ChannelDataType::CancelOrder, operationMes);
  } catch (...) {
    // A cancel never fails its caller; the peer then ends by its own time-out.
  }
}

void Channel::HoldOn(const std::optional<std::string>& operationMes) {
  if (!CanWrite()) return;
  SendOrder(ChannelDataType::HoldOnOrder, operationMes);
}

Task<void> Channel::CompleteAsync(std::optional<std::string> operationMes) {
  return Later([operationMes = std::move(operationMes)](Channel& self) { self.Complete(operationMes); });
}

Task<void> Channel::CancelAsync(std::optional<std::string> operationMes) {
  return Later([operationMes = std::move(operationMes)](Channel& self) { self.Cancel(operationMes); });
}

Task<void> Channel::HoldOnAsync(std::optional<std::string> operationMes) {
  return Later([operationMes = std::move(operationMes)](Channel& self) { self.HoldOn(operationMes); });
}

void Channel::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_mutex);
    // A CheckIdle already under way may still call StartIdleCheck; this flag, read under the same
    // mutex, stops it from scheduling another timer.
    m_idleCheckStopped = true;
    if (m_idleTimer != 0) TimerService::Default().Cancel(std::exchange(m_idleTimer, 0));
    EndLocked(ChannelStatus::Disposed);
  }
  m_changed.notify_all();
  Clear();
  DisposableObject::Dispose(disposing);
}

void Channel::Clear() noexcept {
  // The table may hold the last reference to this channel.
  std::shared_ptr<Channel> self = weak_from_this().lock();
  {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_queuedBytes = 0;
    // Both flags are set alike, so a ReportFlow still in its loop finds nothing more to tell.
    m_queueFree = true;
    m_reportedFree = true;
  }
  if (std::shared_ptr<ActorChannels> owner = m_owner.lock()) owner->Remove(m_id, *this);
  m_changed.notify_all();
}

// ---- idle end ----

void Channel::StartIdleCheck() {
  std::lock_guard lock(m_mutex);
  if (m_idleCheckStopped) return;
  // Each check schedules the next one, and the weak capture keeps a pending timer from holding the
  // channel alive.
  m_idleTimer = TimerService::Default().Schedule(kIdleCheckPeriod, [weak = weak_from_this()] {
    if (std::shared_ptr<Channel> self = weak.lock()) self->CheckIdle();
  });
}

void Channel::CheckIdle() {
  // Decided under the lock but acted on after it, because StartIdleCheck and Dispose both take the
  // mutex.
  bool idle = false;
  {
    std::lock_guard lock(m_mutex);
    m_idleTimer = 0;
    // With the default Timeout of 10000 ms the limit is 30 s; as checks come about a second apart,
    // the channel goes roughly 30 to 31 s after its last activity.
    idle = Clock::now() - m_lastOperationTime > kIdleTimeouts * m_timeout;
    // Unread data is lost now, so a completed transfer must not report success.
    if (idle && !m_queue.empty() && m_status == ChannelStatus::Completed) m_status = ChannelStatus::Disposed;
  }
  if (!idle) {
    StartIdleCheck();
    return;
  }
  try {
    Dispose();
  } catch (...) {
    // The idle end has nobody to report to.
  }
}

// ---- sending ----

ChannelPackage Channel::NewPackage(ChannelDataType type, bool runNow) const {
  // Reads only members that are const after construction, so no lock is needed.
  ChannelPackage package;
  package.SetRoute(HasValue(m_targetId));
  package.SetTargetId(m_targetId);
  package.SetChannelId(m_id);
  package.SetDataType(type);
  package.SetRunNow(runNow);
  return package;
}

void Channel::SendOrder(ChannelDataType type, const std::optional<std::string>& message) {
  // RunNow makes the receiver act on the order on arrival, before its reader gets through the
  // queued data.
  ChannelPackage package = NewPackage(type, true);
  package.SetMessage(message);
  Send(package);
}

void Channel::Send(ChannelPackage& package, std::span<const uint8_t> data, bool withData) {
  std::shared_ptr<ActorChannels> owner = m_owner.lock();
  if (!owner) throw NotConnectedException();
  owner->Send(package, data, withData);
  // Locked only after the send, so a slow transport does not hold up readers or the receive path.
  // A send that throws does not count as activity.
  std::lock_guard lock(m_mutex);
  m_lastOperationTime = Clock::now();
}

}  // namespace Corvane
