#pragma once

#include <cstdint>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace Corvane {

/// An entry of ConcurrentMultiDictionary: a value with its two keys.
template <class TKey1, class TKey2, class TValue>
struct Ternary {
  TKey1 Key1;
  TKey2 Key2;
  TValue Value;

  friend bool operator==(const Ternary&, const Ternary&) = default;
};

/// Selects the second key of a ConcurrentMultiDictionary whose two key types are the same:
/// `map.TryGetValue(kSecondKey, key, value)`.
struct SecondKeyTag {};
inline constexpr SecondKeyTag kSecondKey{};

/// A map in which every value is reachable by two keys of (usually) different types. Safe to use
/// from any thread; one lock keeps both keys of an entry in step. When both key types are the same,
/// the plain forms take the first key and the forms with kSecondKey the second.
template <class TKey1, class TKey2, class TValue, class Hash1 = std::hash<TKey1>,
          class Hash2 = std::hash<TKey2>>
class ConcurrentMultiDictionary {
  static constexpr bool kDistinctKeys = !std::is_same_v<TKey1, TKey2>;

 public:
  using Entry = Ternary<TKey1, TKey2, TValue>;

  ConcurrentMultiDictionary() = default;
  ConcurrentMultiDictionary(const ConcurrentMultiDictionary&) = delete;
  ConcurrentMultiDictionary& operator=(const ConcurrentMultiDictionary&) = delete;

  /// The number of entries (not of keys).
  int32_t Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_key1ToValue.size());
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_key1ToValue.clear();
    m_key2ToKey1.clear();
  }

  /// Stores the entry under both keys; false, with nothing changed, when either key is present.
  bool TryAdd(const TKey1& key1, const TKey2& key2, const TValue& value) {
    std::lock_guard lock(m_mutex);
    if (m_key1ToValue.contains(key1) || m_key2ToKey1.contains(key2)) return false;
    m_key1ToValue.emplace(key1, Entry{key1, key2, value});
    m_key2ToKey1.emplace(key2, key1);
    return true;
  }

  bool ContainsKey(const TKey1& key) const {
    std::lock_guard lock(m_mutex);
    return m_key1ToValue.contains(key);
  }
  bool ContainsKey(const TKey2& key) const requires kDistinctKeys { return ContainsKey(kSecondKey, key); }
  bool ContainsKey(SecondKeyTag, const TKey2& key) const {
    std::lock_guard lock(m_mutex);
    return m_key2ToKey1.contains(key);
  }

  /// Removes the entry reached by `key` under both its keys; `value` receives its value, or
  /// TValue{} when the key is absent.
  bool TryRemove(const TKey1& key, TValue& value) {
    std::lock_guard lock(m_mutex);
    return RemoveByKey1(key, value);
  }
  bool TryRemove(const TKey2& key, TValue& value) requires kDistinctKeys {
    return TryRemove(kSecondKey, key, value);
  }
  bool TryRemove(SecondKeyTag, const TKey2& key, TValue& value) {
    std::lock_guard lock(m_mutex);
    auto found = m_key2ToKey1.find(key);
    if (found == m_key2ToKey1.end()) {
      value = TValue{};
      return false;
    }
    TKey1 key1 = found->second;  // the entry under it goes with the removal
    return RemoveByKey1(key1, value);
  }

  /// `value` receives the value of the entry reached by `key`, or TValue{} when it is absent.
  bool TryGetValue(const TKey1& key, TValue& value) const {
    std::lock_guard lock(m_mutex);
    return GetByKey1(key, value);
  }
  bool TryGetValue(const TKey2& key, TValue& value) const requires kDistinctKeys {
    return TryGetValue(kSecondKey, key, value);
  }
  bool TryGetValue(SecondKeyTag, const TKey2& key, TValue& value) const {
    std::lock_guard lock(m_mutex);
    auto found = m_key2ToKey1.find(key);
    if (found == m_key2ToKey1.end()) {
      value = TValue{};
      return false;
    }
    return GetByKey1(found->second, value);
  }

 private:
  bool RemoveByKey1(const TKey1& key, TValue& value) {
    auto found = m_key1ToValue.find(key);
    if (found == m_key1ToValue.end()) {
      value = TValue{};
      return false;
    }
    value = std::move(found->second.Value);
    m_key2ToKey1.erase(found->second.Key2);
    m_key1ToValue.erase(found);
    return true;
  }
  bool GetByKey1(const TKey1& key, TValue& value) const {
    auto found = m_key1ToValue.find(key);
    value = found == m_key1ToValue.end() ? TValue{} : found->second.Value;
    return found != m_key1ToValue.end();
  }

  mutable std::mutex m_mutex;
  std::unordered_map<TKey1, Entry, Hash1> m_key1ToValue;
  std::unordered_map<TKey2, TKey1, Hash2> m_key2ToKey1;
};

}  // namespace Corvane
