#pragma once

#include <memory>
#include <span>
#include <vector>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// Base of cutting adapters that keep the unread tail of the stream in one cache block between
/// receives. Receive path only, like all partial-message state.
class CacheDataHandlingAdapter : public DataHandlingAdapter {
 public:
  /// Releases the cache, then the base reset.
  void Reset() override;

 protected:
  /// Appends to the cache. A new cache starts the cache clock; appending to one refreshes it when
  /// UpdateCacheTimeWhenRev.
  void Cache(std::span<const uint8_t> bytes);
  /// Takes a copy of the cached bytes and releases the cache. False, and the cache released, when
  /// the cache time-out is enabled and the cache is older than CacheTimeout; false without a cache.
  bool TryGetCache(std::vector<uint8_t>& bytes);
  /// The same test; a fresh cache stays cached and `block` points at it (the adapter keeps owning
  /// it).
  bool TryGetCache(ByteBlock*& block);

 private:
  bool CacheIsFresh();

  std::unique_ptr<ByteBlock> m_cache;
};

}  // namespace Corvane
