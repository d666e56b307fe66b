#pragma once

#include <memory>

#include <corvane/core/Task.h>
#include <corvane/core/cache/ICacheEntry.h>

namespace Corvane {

/// A key-value store whose entries expire. A lookup never throws for a missing key: it gives null
/// or false. The ...Async forms run the same call on the worker pool.
template <class TKey, class TValue>
class ICache {
 public:
  using Entry = std::shared_ptr<ICacheEntry<TKey, TValue>>;

  virtual ~ICache() = default;

  /// Stores `entity` under its key unless the key holds an entry, even an expired one.
  virtual bool AddCache(Entry entity) = 0;
  virtual Task<bool> AddCacheAsync(Entry entity) = 0;
  /// Stores `entity` under its key, replacing what the key held; always true.
  virtual bool SetCache(Entry entity) = 0;
  virtual Task<bool> SetCacheAsync(Entry entity) = 0;
  /// The live entry of `key`, or null.
  virtual Entry GetCache(const TKey& key) = 0;
  virtual Task<Entry> GetCacheAsync(TKey key) = 0;
  virtual bool ContainsCache(const TKey& key) = 0;
  virtual Task<bool> ContainsCacheAsync(TKey key) = 0;
  /// Removes the entry of `key`; false when there was none.
  virtual bool RemoveCache(const TKey& key) = 0;
  virtual Task<bool> RemoveCacheAsync(TKey key) = 0;
  /// Removes every entry.
  virtual void ClearCache() = 0;
  virtual Task<void> ClearCacheAsync() = 0;
};

}  // namespace Corvane
