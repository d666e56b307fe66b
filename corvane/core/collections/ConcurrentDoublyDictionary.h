#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>

namespace Corvane {

/// A two-way map: every key has one value and every value one key, so either finds or removes
/// the other. Safe to use from any thread; one lock keeps both directions in step, so no thread
/// ever sees a pair in one direction only.
template <class TKey, class TValue, class KeyHash = std::hash<TKey>, class ValueHash = std::hash<TValue>>
class ConcurrentDoublyDictionary {
 public:
  using Forward = std::unordered_map<TKey, TValue, KeyHash>;
  using Reverse = std::unordered_map<TValue, TKey, ValueHash>;

  ConcurrentDoublyDictionary() = default;
  ConcurrentDoublyDictionary(const ConcurrentDoublyDictionary&) = delete;
  ConcurrentDoublyDictionary& operator=(const ConcurrentDoublyDictionary&) = delete;

  /// Copies of the forward (key to value) and the reverse (value to key) map.
  Forward KeyToValue() const {
    std::lock_guard lock(m_mutex);
    return m_keyToValue;
  }
  Reverse ValueToKey() const {
    std::lock_guard lock(m_mutex);
    return m_valueToKey;
  }

  /// Adds the pair in both directions; false, with nothing changed, when the key or the value is
  /// already present.
  bool TryAdd(const TKey& key, const TValue& value) {
    std::lock_guard lock(m_mutex);
    if (m_keyToValue.contains(key) || m_valueToKey.contains(value)) return false;
    m_keyToValue.emplace(key, value);
    m_valueToKey.emplace(value, key);
    return true;
  }
  /// Removes the pair of `key`; `value` receives its value, or TValue{} when the key is absent.
  bool TryRemoveFromKey(const TKey& key, TValue& value) {
    std::lock_guard lock(m_mutex);
    return TakePair(m_keyToValue, m_valueToKey, key, value);
  }
  /// Removes the pair of `value`; `key` receives its key, or TKey{} when the value is absent.
  bool TryRemoveFromValue(const TValue& value, TKey& key) {
    std::lock_guard lock(m_mutex);
    return TakePair(m_valueToKey, m_keyToValue, value, key);
  }
  bool TryGetFromKey(const TKey& key, TValue& value) const {
    std::lock_guard lock(m_mutex);
    return Lookup(m_keyToValue, key, value);
  }
  bool TryGetFromValue(const TValue& value, TKey& key) const {
    std::lock_guard lock(m_mutex);
    return Lookup(m_valueToKey, value, key);
  }

 private:
  template <class From, class To, class A, class B>
  static bool TakePair(From& from, To& to, const A& side, B& other) {
    auto found = from.find(side);
    if (found == from.end()) {
      other = B{};
      return false;
    }
    other = std::move(found->second);
    from.erase(found);
    return to.erase(other) > 0;
  }
  template <class Map, class A, class B>
  static bool Lookup(const Map& map, const A& side, B& other) {
    auto found = map.find(side);
    other = found == map.end() ? B{} : found->second;
    return found != map.end();
  }

  mutable std::mutex m_mutex;
  Forward m_keyToValue;
  Reverse m_valueToKey;
};

}  // namespace Corvane
