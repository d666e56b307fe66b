#include <corvane/sockets/adapters/CacheDataHandlingAdapter.h>

namespace Corvane {

void CacheDataHandlingAdapter::Reset() {
  m_cache.reset();
  DataHandlingAdapter::Reset();
}

void CacheDataHandlingAdapter::Cache(std::span<const uint8_t> bytes) {
  const bool newMessage = m_cache == nullptr;
  if (newMessage) m_cache = std::make_unique<ByteBlock>(static_cast<int32_t>(bytes.size()));
  m_cache->Write(bytes);
  TouchCache(newMessage);
}

bool CacheDataHandlingAdapter::TryGetCache(std::vector<uint8_t>& bytes) {
  if (!CacheIsFresh()) return false;
  bytes = m_cache->ToArray();
  m_cache.reset();
  return true;
}

bool CacheDataHandlingAdapter::TryGetCache(ByteBlock*& block) {
  if (!CacheIsFresh()) return false;
  block = m_cache.get();
  return true;
}

bool CacheDataHandlingAdapter::CacheIsFresh() {
  if (!m_cache) return false;
  auto last = LastCacheTime();
  const bool stale = CacheTimeoutEnable() && (!last || Clock::now() - *last > CacheTimeout());
  if (stale) m_cache.reset();
  return !stale;
}

}  // namespace Corvane
