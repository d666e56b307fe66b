#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Corvane {

/// A first-in first-out queue bounded by the number of its items: a producer that finds it full
/// waits, without limit, until a consumer makes room. Safe to use from any thread.
template <class T>
class IntelligentConcurrentQueue {
 public:
  /// A bound below 1 is stored as 1.
  explicit IntelligentConcurrentQueue(int32_t maxCount) : m_maxCount(std::max(maxCount, 1)) {}
  IntelligentConcurrentQueue(const IntelligentConcurrentQueue&) = delete;
  IntelligentConcurrentQueue& operator=(const IntelligentConcurrentQueue&) = delete;

  /// Waits until the queue holds fewer than MaxCount items, then appends.
  void Enqueue(T item) {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return Below(); });
    m_items.push_back(std::move(item));
  }

  /// Takes the oldest item; false (and `result` at its default) when the queue is empty.
  bool TryDequeue(T& result) {
    {
      std::lock_guard lock(m_mutex);
      if (m_items.empty()) {
        if constexpr (std::is_default_constructible_v<T>) result = T{};
        return false;
      }
      result = std::move(m_items.front());
      m_items.pop_front();
    }
    m_room.notify_one();
    return true;
  }

  /// True while there is room for another item.
  bool Check() const {
    std::lock_guard lock(m_mutex);
    return Below();
  }
  int32_t Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_items.size());
  }
  int32_t MaxCount() const { return m_maxCount; }

 private:
  bool Below() const { return m_items.size() < static_cast<size_t>(m_maxCount); }

  const int32_t m_maxCount;
  mutable std::mutex m_mutex;
  std::condition_variable m_room;
  std::deque<T> m_items;
};

}  // namespace Corvane
