#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/cache/CacheEntry.h>
#include <corvane/core/cache/ICache.h>

namespace Corvane {

/// What the remote cache stores under a key: bytes, which may be null.
using RemoteCacheValue = std::optional<std::vector<uint8_t>>;
using RemoteCacheEntry = CacheEntry<std::string, RemoteCacheValue>;

/// The peer's in-memory cache, as one connection reaches it (see RemoteCachePlugin). The five
/// requests (SetCache, GetCache, ContainsCache, RemoveCache, ClearCache) block until the peer
/// answers or Timeout (30 s) passes, which fails with TimeoutException "操作超时"; a failure of
/// the peer fails with its text. Never make them on the connection's receive path (inside its
/// handlers): the answer arrives on that path and could only time out. GetCache gives null for
/// an absent or expired key.
///
///   auto cache = GetRemoteCacheClient(*client);
///   cache->Set("greeting", std::string("你好"));            // JSON in UTF-8, for 60000 s
///   std::string text = cache->Get<std::string>("greeting");
///
/// Typed values are stored as the Converter's JSON bytes, byte arrays unchanged. Safe to use from
/// any thread; each request has its own sign. The ...Async forms run the request on the worker
/// pool and keep the client alive until it ends.
class RemoteCacheClient : public ICache<std::string, RemoteCacheValue>,
                          public std::enable_shared_from_this<RemoteCacheClient> {
 public:
  using Entry = ICache<std::string, RemoteCacheValue>::Entry;
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
  /// The lifetime of Add and Set unless given: 60000 seconds.
  static constexpr int32_t kDefaultDurationSeconds = 60000;

  std::shared_ptr<const BytesConverter> Converter() const;
  void SetConverter(std::shared_ptr<const BytesConverter> converter);
  std::chrono::milliseconds Timeout() const;
  void SetTimeout(std::chrono::milliseconds timeout);

  /// Stores the entry unless the peer has its key: a ContainsCache, then a SetCache, so another
  /// peer may store the key between the two.
  bool AddCache(Entry entity) override;
  Task<bool> AddCacheAsync(Entry entity) override;
  Task<bool> SetCacheAsync(Entry entity) override;
  Task<Entry> GetCacheAsync(std::string key) override;
  Task<bool> ContainsCacheAsync(std::string key) override;
  Task<bool> RemoveCacheAsync(std::string key) override;
  Task<void> ClearCacheAsync() override;

  /// Stores `value` under `key` for `durationSeconds` unless the key is there (AddCache).
  template <class TValue>
  bool Add(const std::string& key, const TValue& value, int32_t durationSeconds = kDefaultDurationSeconds) {
    return AddCache(NewEntry(key, value, durationSeconds));
  }
  /// Stores `value` under `key` for `durationSeconds`, replacing what the key held.
  template <class TValue>
  bool Set(const std::string& key, const TValue& value, int32_t durationSeconds = kDefaultDurationSeconds) {
    return SetCache(NewEntry(key, value, durationSeconds));
  }
  /// False (and `value` TValue's default) when the key is absent or expired. A key stored with
  /// null or empty bytes gives TValue's default and true.
  template <class TValue>
  bool TryGet(const std::string& key, TValue& value) {
    Entry entry = GetCache(key);
    value = TValue{};
    if (!entry) return false;
    RemoteCacheValue bytes = entry->Value();
    if (bytes && !bytes->empty()) value = FromBytes<TValue>(std::move(*bytes));
    return true;
  }
  /// The value of `key`, or TValue's default when there is none.
  template <class TValue>
  TValue Get(const std::string& key) {
    TValue value{};
    TryGet(key, value);
    return value;
  }

 protected:
  RemoteCacheClient();

 private:
  template <class TValue>
  Entry NewEntry(const std::string& key, const TValue& value, int32_t durationSeconds) const {
    auto entry = std::make_shared<RemoteCacheEntry>(key, RemoteCacheValue(ToBytes(value)));
    entry->SetDuration(std::chrono::seconds(durationSeconds));
    return entry;
  }
  template <class TValue>
  std::vector<uint8_t> ToBytes(const TValue& value) const {
    if constexpr (std::is_same_v<TValue, std::vector<uint8_t>>) {
      return value;
    } else {
      return RequireConverter()->ConvertTo(Value(value));
    }
  }
  template <class TValue>
  TValue FromBytes(std::vector<uint8_t> bytes) const {
    if constexpr (std::is_same_v<TValue, std::vector<uint8_t>>) {
      return bytes;
    } else {
      return RequireConverter()->template ConvertFrom<TValue>(bytes);
    }
  }
  std::shared_ptr<const BytesConverter> RequireConverter() const;
  template <class F>
  auto OnPool(F work);

  mutable std::mutex m_mutex;  // guards the fields below
  std::shared_ptr<const BytesConverter> m_converter;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

}  // namespace Corvane
