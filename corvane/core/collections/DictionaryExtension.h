#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/collections/ConcurrentDictionary.h>

namespace Corvane {

/// Maps with the interface of std::map and std::unordered_map.
template <class Map>
concept PlainMap = requires(Map& map, const typename Map::key_type& key) {
  typename Map::mapped_type;
  map.find(key);
  map.try_emplace(key);
  map.insert_or_assign(key, std::declval<typename Map::mapped_type>());
};

/// Removes every entry of `pairs` that `func` accepts and returns how many it removed. `func` runs
/// on a snapshot, outside the map's lock, so it may use the map; entries that other threads add
/// meanwhile may or may not be removed, and one they remove first is not counted. A null `func`
/// removes nothing.
template <class TKey, class TValue, class Hash, class KeyEqual>
int32_t Remove(ConcurrentDictionary<TKey, TValue, Hash, KeyEqual>& pairs,
               const std::type_identity_t<std::function<bool(const TKey&, const TValue&)>>& func) {
  if (!func) return 0;
  std::vector<TKey> matched;
  for (const auto& [key, value] : pairs.ToArray()) {
    if (func(key, value)) matched.push_back(key);
  }
  int32_t removed = 0;
  for (const TKey& key : matched) removed += pairs.TryRemove(key) ? 1 : 0;
  return removed;
}

/// Adds the pair when `key` is absent; false, keeping the present value, otherwise. The plain-map
/// forms take no lock: the caller owns the map's thread safety.
template <PlainMap Map>
bool TryAdd(Map& dictionary, const typename Map::key_type& key, typename Map::mapped_type value) {
  return dictionary.try_emplace(key, std::move(value)).second;
}

/// Replaces the value of `key`, or adds the pair when it is absent.
template <PlainMap Map>
void AddOrUpdate(Map& dictionary, const typename Map::key_type& key, typename Map::mapped_type value) {
  dictionary.insert_or_assign(key, std::move(value));
}

/// The value of `key`, or the mapped type's default (zero, empty, null) when it is absent.
template <PlainMap Map>
typename Map::mapped_type GetValue(const Map& dictionary, const typename Map::key_type& key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? typename Map::mapped_type{} : found->second;
}

}  // namespace Corvane
