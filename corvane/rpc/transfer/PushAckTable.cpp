#include <corvane/rpc/transfer/PushAckTable.h>

#include <utility>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/waits/BoundedWait.h>

namespace Corvane {

PushAckTable::~PushAckTable() {
  for (auto& [key, entry] : m_entries) TimerService::Default().Cancel(entry.Expiry);
}

PushAckTable::Key PushAckTable::KeyOf(int32_t code, const TransferPeer& from) {
  return {code, from.Routed, from.ClientId.value_or(std::string())};
}

void PushAckTable::Keep(int32_t code, const TransferPeer& from, Ack ack) {
  Key key = KeyOf(code, from);
  {
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[key];
    if (entry.Expiry != 0) TimerService::Default().Cancel(entry.Expiry);
    entry.Value = std::move(ack);
    entry.Serial = m_nextSerial++;
    entry.Expiry =
        TimerService::Default().Schedule(m_retention, [weak = weak_from_this(), key, serial = entry.Serial] {
          if (auto self = weak.lock()) self->Expire(key, serial);
        });
  }
  m_changed.notify_all();
}

void PushAckTable::Expire(const Key& key, uint64_t serial) {
  std::lock_guard lock(m_mutex);
  auto entry = m_entries.find(key);
  // Only the entry this expiry was made for: a newer one of the same end keeps its own time.
  if (entry != m_entries.end() && entry->second.Serial == serial) m_entries.erase(entry);
}

PushAckTable::End PushAckTable::Take(int32_t code, const TransferPeer& from,
                                     std::chrono::milliseconds timeout, const std::stop_token& token,
                                     const std::function<bool()>& closed, Ack& ack) {
  const Key key = KeyOf(code, from);
  std::stop_callback onStop(token, [this] {
    // Under the lock, so that the waiter cannot miss the wake between its check and its wait.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
  });
  std::unique_lock lock(m_mutex);
  BlockingScope blocking;
  const auto deadline = std::chrono::steady_clock::now() + BoundedWait(timeout);
  while (true) {
    auto entry = m_entries.find(key);
    if (entry != m_entries.end()) {
      TimerService::Default().Cancel(entry->second.Expiry);
      ack = std::move(entry->second.Value);
      m_entries.erase(entry);
      return End::Received;
    }
    if (token.stop_requested()) return End::Stopped;
    if (closed()) return End::Closed;
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !m_entries.contains(key))
      return End::Timeout;
  }
}

void PushAckTable::WakeAll() {
  std::lock_guard lock(m_mutex);
  m_changed.notify_all();
}

}  // namespace Corvane
