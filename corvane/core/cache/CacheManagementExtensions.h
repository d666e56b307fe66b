#pragma once

#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

#include <corvane/core/cache/CacheEntry.h>
#include <corvane/core/cache/ICache.h>

namespace Corvane {

namespace detail {

template <class TKey, class TValue>
std::shared_ptr<CacheEntry<TKey, TValue>> MakeCacheEntry(TKey key, TValue value,
                                                         std::chrono::milliseconds duration) {
  auto entry = std::make_shared<CacheEntry<TKey, TValue>>(std::move(key), std::move(value));
  entry->SetDuration(duration);
  return entry;
}

}  // namespace detail

/// Stores `value` under `key` for `duration` (zero: for good) unless the key holds an entry.
template <class TKey, class TValue>
void AddCache(ICache<TKey, TValue>& cache, std::type_identity_t<TKey> key, std::type_identity_t<TValue> value,
              std::chrono::milliseconds duration = CacheEntry<TKey, TValue>::kDefaultDuration) {
  cache.AddCache(detail::MakeCacheEntry<TKey, TValue>(std::move(key), std::move(value), duration));
}

/// Stores `value` under `key` for `duration` (zero: for good), replacing what the key held.
template <class TKey, class TValue>
void SetCache(ICache<TKey, TValue>& cache, std::type_identity_t<TKey> key, std::type_identity_t<TValue> value,
              std::chrono::milliseconds duration = CacheEntry<TKey, TValue>::kDefaultDuration) {
  cache.SetCache(detail::MakeCacheEntry<TKey, TValue>(std::move(key), std::move(value), duration));
}

}  // namespace Corvane
