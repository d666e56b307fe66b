#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/queues/IQueueData.h>
#include <corvane/core/waits/BoundedWait.h>

namespace Corvane {

/// A first-in first-out queue bounded by the total Size of its items. It never refuses an item: a
/// producer that finds it full waits up to Timeout for room (unless OverflowWait is off) and then
/// adds the item anyway. The owner learns of every turn from free to full and back through
/// OnQueueChanged; the state is computed before an item is added, so the item that fills the queue
/// is reported full by the next operation. Reports come one at a time, in the order of the changes,
/// and the last one matches the state; they may run on a producer's or a consumer's thread, with no
/// lock of the queue held. Safe to use from any thread.
template <QueueDataItem T>
class IntelligentDataQueue {
 public:
  static constexpr int64_t kDefaultMaxSize = int64_t{10} * 1024 * 1024;
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  /// A bound below 1 is stored as 1.
  explicit IntelligentDataQueue(int64_t maxSize = kDefaultMaxSize)
      : m_maxSize(std::max<int64_t>(maxSize, 1)) {}
  IntelligentDataQueue(const IntelligentDataQueue&) = delete;
  IntelligentDataQueue& operator=(const IntelligentDataQueue&) = delete;

  /// Reports a change of state, waits for room when asked to, then appends. When OnQueueChanged
  /// throws on this thread, the exception reaches the caller and the item is not added.
  void Enqueue(T item) {
    const int64_t size = QueueDataSize(item);
    std::unique_lock lock(m_mutex);
    ChangeState(lock);
    if (m_overflowWait)
      m_room.wait_for(lock, BoundedWait(m_timeout), [&] { return m_actualSize < m_maxSize; });
    m_actualSize += size;
    m_entries.push_back(Entry{std::move(item), size});
  }

  /// Takes the oldest item; false (and `result` at its default) when the queue is empty.
  bool TryDequeue(T& result) {
    auto item = Take();
    if (!item) return Absent(result);
    result = std::move(*item);
    return true;
  }

  /// The oldest item without taking it; false (and `result` at its default) when the queue is empty.
  bool TryPeek(T& result) const {
    std::lock_guard lock(m_mutex);
    if (m_entries.empty()) return Absent(result);
    result = m_entries.front().item;
    return true;
  }

  /// Takes every item as TryDequeue does, handing each to `onClear` when it is set.
  void Clear(const std::function<void(T&)>& onClear = {}) {
    while (true) {
      std::optional<T> item = Take();
      if (!item) return;
      if (onClear) onClear(*item);
    }
  }

  /// True while the total is below the bound.
  bool Check() const {
    std::lock_guard lock(m_mutex);
    return m_actualSize < m_maxSize;
  }

  int64_t ActualSize() const {
    std::lock_guard lock(m_mutex);
    return m_actualSize;
  }
  /// The state as last computed; reports follow it.
  bool Free() const {
    std::lock_guard lock(m_mutex);
    return m_free;
  }
  int64_t MaxSize() const {
    std::lock_guard lock(m_mutex);
    return m_maxSize;
  }
  /// A bound below 1 is stored as 1.
  void SetMaxSize(int64_t maxSize) {
    std::lock_guard lock(m_mutex);
    m_maxSize = std::max<int64_t>(maxSize, 1);
    m_room.notify_all();
  }
  /// Called with true when the queue turns free, false when it turns full.
  std::function<void(bool)> OnQueueChanged() const {
    std::lock_guard lock(m_mutex);
    return m_onQueueChanged;
  }
  void SetOnQueueChanged(std::function<void(bool)> onQueueChanged) {
    std::lock_guard lock(m_mutex);
    m_onQueueChanged = std::move(onQueueChanged);
  }
  bool OverflowWait() const {
    std::lock_guard lock(m_mutex);
    return m_overflowWait;
  }
  void SetOverflowWait(bool overflowWait) {
    std::lock_guard lock(m_mutex);
    m_overflowWait = overflowWait;
  }
  /// The longest overflow wait; milliseconds::max() waits as long as kLongestWait.
  std::chrono::milliseconds Timeout() const {
    std::lock_guard lock(m_mutex);
    return m_timeout;
  }
  void SetTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
  }

  size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
  }
  bool IsEmpty() const { return Count() == 0; }
  /// A copy of the items, oldest first.
  std::vector<T> ToArray() const {
    std::lock_guard lock(m_mutex);
    std::vector<T> items;
    items.reserve(m_entries.size());
    for (const auto& entry : m_entries) items.push_back(entry.item);
    return items;
  }

 private:
  // The size is kept with the item, so the total stays right even if an item's Size changes.
  struct Entry {
    T item;
    int64_t size;
  };

  static bool Absent(T& result) {
    if constexpr (std::is_default_constructible_v<T>) result = T{};
    return false;
  }

  std::optional<T> Take() {
    std::unique_lock lock(m_mutex);
    if (m_entries.empty()) return std::nullopt;
    std::optional<T> item(std::move(m_entries.front().item));
    m_actualSize -= m_entries.front().size;
    m_entries.pop_front();
    if (m_actualSize < m_maxSize) m_room.notify_all();
    ChangeState(lock);
    return item;
  }

  /// Recomputes the state and, when it changed, delivers it. Only one thread delivers at a time; it
  /// goes on until the delivered state is the current one, so a later change is never overtaken by an
  /// earlier one.
  void ChangeState(std::unique_lock<std::mutex>& lock) {
    m_free = m_actualSize < m_maxSize;
    if (m_delivering) return;
    m_delivering = true;
    while (m_reported != m_free) {
      const bool free = m_free;
      m_reported = free;
      auto onQueueChanged = m_onQueueChanged;
      lock.unlock();
      try {
        if (onQueueChanged) onQueueChanged(free);
      } catch (...) {
        lock.lock();
        m_delivering = false;
        throw;
      }
      lock.lock();
    }
    m_delivering = false;
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_room;
  std::deque<Entry> m_entries;
  int64_t m_actualSize = 0;
  int64_t m_maxSize;
  bool m_free = true;
  bool m_reported = true;
  bool m_delivering = false;
  bool m_overflowWait = true;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
  std::function<void(bool)> m_onQueueChanged;
};

}  // namespace Corvane
