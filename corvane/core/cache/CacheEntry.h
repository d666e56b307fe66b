#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include <corvane/core/cache/ICacheEntry.h>

namespace Corvane {

/// A cache entry that lives 60 s from its creation unless told otherwise. Value, Duration and
/// UpdateTime may be read and written from any thread, also while the entry is in a cache; set Key
/// before the entry is stored, since a cache files the entry under the key it had then.
template <class TKey, class TValue>
class CacheEntry final : public ICacheEntry<TKey, TValue> {
 public:
  static constexpr std::chrono::seconds kDefaultDuration{60};

  /// UpdateTime is now and Duration 60 s; the value is TValue's default unless given.
  explicit CacheEntry(TKey key, TValue value = TValue{}) : m_key(std::move(key)), m_value(std::move(value)) {}

  const TKey& Key() const override { return m_key; }
  void SetKey(TKey key) { m_key = std::move(key); }

  TValue Value() const override {
    std::lock_guard lock(m_mutex);
    return m_value;
  }
  void SetValue(TValue value) override {
    std::lock_guard lock(m_mutex);
    std::swap(m_value, value);
  }

  TimeSpan Duration() const override { return m_duration.load(std::memory_order_relaxed); }
  /// Zero means the entry never expires.
  void SetDuration(TimeSpan value) { m_duration.store(value, std::memory_order_relaxed); }

  std::chrono::system_clock::time_point UpdateTime() const override {
    return m_updateTime.load(std::memory_order_relaxed);
  }
  void SetUpdateTime(std::chrono::system_clock::time_point value) override {
    m_updateTime.store(value, std::memory_order_relaxed);
  }

 private:
  TKey m_key;
  mutable std::mutex m_mutex;
  TValue m_value;
  std::atomic<TimeSpan> m_duration{kDefaultDuration};
  std::atomic<std::chrono::system_clock::time_point> m_updateTime{std::chrono::system_clock::now()};
};

}  // namespace Corvane
