#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include <corvane/core/BlockingScope.h>

namespace Corvane {

/// The free clients of a client factory: a first-in first-out queue that a borrower can wait on.
/// Safe to use from any thread.
template <class T>
class ClientQueue {
 public:
  ClientQueue() = default;
  ClientQueue(const ClientQueue&) = delete;
  ClientQueue& operator=(const ClientQueue&) = delete;

  void Enqueue(T item) {
    {
      std::lock_guard lock(m_mutex);
      m_items.push_back(std::move(item));
    }
    m_changed.notify_all();
  }
  /// Takes the oldest item; false when there is none.
  bool TryDequeue(T& item) {
    std::lock_guard lock(m_mutex);
    if (m_items.empty()) return false;
    item = std::move(m_items.front());
    m_items.pop_front();
    return true;
  }
  int32_t Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_items.size());
  }
  bool IsEmpty() const { return Count() == 0; }
  void Clear() {
    std::deque<T> items;  // released after the lock
    std::lock_guard lock(m_mutex);
    items.swap(m_items);
  }

  /// Waits until the queue holds an item or `deadline` has passed; true when it holds one. False at
  /// once after Close.
  bool WaitForItem(std::chrono::steady_clock::time_point deadline) {
    BlockingScope blocking;
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [&] { return m_closed || !m_items.empty(); }) && !m_closed;
  }
  /// Wakes every waiter for good.
  void Close() {
    {
      std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_changed.notify_all();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<T> m_items;
  bool m_closed = false;
};

}  // namespace Corvane
