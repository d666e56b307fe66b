#include <corvane/rpc/actor/ReplyWaits.h>

#include <corvane/core/BlockingScope.h>
#include <corvane/rpc/RpcException.h>

namespace Corvane {

ReplyWaits::Pending::Pending(ReplyWaits& waits, std::shared_ptr<PooledWaitData> waitData, int64_t sign,
                             std::shared_ptr<Hold> hold)
    : m_waits(waits), m_waitData(waits.m_pool, std::move(waitData)), m_sign(sign), m_hold(std::move(hold)) {}

ReplyWaits::Pending::~Pending() {
  Release();
  m_waits.Forget(m_sign);
}

void ReplyWaits::Pending::ThrowNoReply() {
  throw ProtocolException("等待的回复不存在或类型不符。");
}

void ReplyWaits::Pending::Cancel() {
  if (m_waits.Withdraw(m_sign)) m_waitData->Cancel();
}

void ReplyWaits::Pending::Release() {
  if (m_hold) m_hold->Release();
}

ReplyWaits::Pending ReplyWaits::Expect(std::shared_ptr<IWaitResult> request, Expectation expectation,
                                       bool reverseSign) {
  IWaitResult& record = *request;
  std::shared_ptr<PooledWaitData> waitData =
      reverseSign ? m_pool.GetReverseWaitData(std::move(request)) : m_pool.GetWaitData(std::move(request));
  const int64_t sign = record.Sign();
  std::shared_ptr<Hold> hold = expectation.HoldsReceivePath ? std::make_shared<Hold>() : nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_entries[sign] = Entry{std::move(expectation), false, hold};
  }
  // The request is not sent yet, so no genuine reply can come before the entry.
  return Pending(*this, std::move(waitData), sign, std::move(hold));
}

bool ReplyWaits::Fits(const Expectation& expected, int16_t protocol, const RouterPackage* header) {
  if (protocol != expected.ResponseProtocol) return false;
  const bool routed = header != nullptr && header->Route();
  if (routed != expected.Routed) return false;
  return !routed || header->SourceId() == expected.TargetId;
}

bool ReplyWaits::Deliver(int16_t protocol, std::shared_ptr<IWaitResult> reply, const RouterPackage* header,
                         std::shared_ptr<Hold>* hold) {
  if (!reply) return false;
  const int64_t sign = reply->Sign();
  std::shared_ptr<Hold> entryHold;
  {
    std::lock_guard lock(m_mutex);
    auto entry = m_entries.find(sign);
    if (entry == m_entries.end() || entry->second.Answered || !Fits(entry->second.Expected, protocol, header))
      return false;
    entry->second.Answered = true;
    entryHold = entry->second.HoldAfterDelivery;
  }
  // Signs are never reused, so a requester that ends meanwhile leaves nobody under this one.
  if (!m_pool.SetRun(sign, std::move(reply))) return false;
  if (hold != nullptr) *hold = std::move(entryHold);
  return true;
}

void ReplyWaits::WaitReleased(const Hold& hold) {
  BlockingScope blocking;
  hold.WaitReleased(kLongestHold);
}

bool ReplyWaits::HasWaiting() const {
  std::lock_guard lock(m_mutex);
  return !m_entries.empty();
}

void ReplyWaits::Forget(int64_t sign) {
  std::lock_guard lock(m_mutex);
  m_entries.erase(sign);
}

bool ReplyWaits::Withdraw(int64_t sign) {
  std::lock_guard lock(m_mutex);
  auto entry = m_entries.find(sign);
  if (entry == m_entries.end() || entry->second.Answered) return false;
  entry->second.Answered = true;
  return true;
}

void ReplyWaits::Hold::Release() {
  {
    std::lock_guard lock(m_mutex);
    m_isReleased = true;
  }
  m_released.notify_all();
}

bool ReplyWaits::Hold::WaitReleased(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_released.wait_for(lock, timeout, [this] { return m_isReleased; });
}

}  // namespace Corvane
