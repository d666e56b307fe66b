#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvane {

/// A hash map that any number of threads may use at once. Each call is atomic; values come back
/// as copies, and ToArray() is a snapshot to walk while others change the map. Per-type caches
/// use GetOrAdd: two threads may build an entry at once, and the first one stored stays.
template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class ConcurrentDictionary {
 public:
  ConcurrentDictionary() = default;
  ConcurrentDictionary(const ConcurrentDictionary&) = delete;
  ConcurrentDictionary& operator=(const ConcurrentDictionary&) = delete;

  /// Adds the pair unless the key is present; false (and nothing changed) when it is.
  bool TryAdd(TKey key, TValue value) {
    std::unique_lock lock(m_mutex);
    return m_map.try_emplace(std::move(key), std::move(value)).second;
  }
  /// Sets the value of `key`, adding the pair when the key is absent. A replaced value is
  /// destroyed after the lock is released.
  void AddOrUpdate(TKey key, TValue value) {
    std::unique_lock lock(m_mutex);
    auto [where, added] = m_map.try_emplace(std::move(key), std::move(value));
    if (!added) std::swap(where->second, value);
  }
  /// Removes `key`; `value` receives what it held, or TValue{} when the key was absent.
  bool TryRemove(const TKey& key, TValue& value) {
    std::unique_lock lock(m_mutex);
    auto found = m_map.find(key);
    if (found == m_map.end()) {
      value = TValue{};
      return false;
    }
    value = std::move(found->second);
    m_map.erase(found);
    return true;
  }
  bool TryRemove(const TKey& key) {
    std::unique_lock lock(m_mutex);
    return m_map.erase(key) > 0;
  }
  /// Removes `key` only while it holds a value equal to `expected`, so that a value stored since
  /// `expected` was read survives; false when the key holds another value or none.
  bool TryRemoveValue(const TKey& key, const TValue& expected) {
    TValue removed;
    std::unique_lock lock(m_mutex);
    auto found = m_map.find(key);
    if (found == m_map.end() || !(found->second == expected)) return false;
    removed = std::move(found->second);
    m_map.erase(found);
    lock.unlock();
    return true;
  }
  /// `value` receives the value of `key`, or TValue{} when the key is absent.
  bool TryGetValue(const TKey& key, TValue& value) const {
    std::shared_lock lock(m_mutex);
    auto found = m_map.find(key);
    if (found == m_map.end()) {
      value = TValue{};
      return false;
    }
    value = found->second;
    return true;
  }
  bool ContainsKey(const TKey& key) const {
    std::shared_lock lock(m_mutex);
    return m_map.contains(key);
  }
  /// The stored value of `key`; when absent, `factory()` is called outside the lock and its result
  /// stored, unless another thread stored one first.
  template <class Factory>
  TValue GetOrAdd(const TKey& key, Factory&& factory) {
    {
      std::shared_lock lock(m_mutex);
      auto found = m_map.find(key);
      if (found != m_map.end()) return found->second;
    }
    TValue built = factory();
    std::unique_lock lock(m_mutex);
    return m_map.try_emplace(key, std::move(built)).first->second;
  }
  int32_t Count() const {
    std::shared_lock lock(m_mutex);
    return static_cast<int32_t>(m_map.size());
  }
  /// Removes every pair; the values are destroyed after the lock is released.
  void Clear() {
    std::unordered_map<TKey, TValue, Hash, KeyEqual> removed;
    std::unique_lock lock(m_mutex);
    m_map.swap(removed);
  }
  /// A copy of every pair, in no particular order.
  std::vector<std::pair<TKey, TValue>> ToArray() const {
    std::shared_lock lock(m_mutex);
    return std::vector<std::pair<TKey, TValue>>(m_map.begin(), m_map.end());
  }

 private:
  mutable std::shared_mutex m_mutex;
  std::unordered_map<TKey, TValue, Hash, KeyEqual> m_map;
};

}  // namespace Corvane
