#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/cache/ICache.h>
#include <corvane/core/collections/ConcurrentDictionary.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/core/tasks/SingleTimer.h>

namespace Corvane {

/// An in-process cache whose entries expire after their own Duration. Expiry is found lazily by
/// every lookup and eagerly by a sweep that runs at construction and then every sweep period (60 s
/// by default); until either finds it, an expired entry stays in Entries() and blocks AddCache of
/// its key. Expiry removes an entry only while its key still holds it, so an entry stored in the
/// meantime survives.
///
/// The Remove callback hears of every entry that leaves by expiry or by RemoveCache, never of one
/// that SetCache replaces or ClearCache drops. It runs on the thread that removes (a caller's or a
/// pool thread), so it must be thread-safe; what it throws is swallowed and makes that removal
/// report false, the entry staying removed.
///
/// Every operation may be called from any thread. The ...Async forms keep the cache's contents
/// alive until they finish. Destroying the cache stops the sweep, waiting for one that is running.
template <class TKey, class TValue, class Hash = std::hash<TKey>>
class MemoryCache final : public ICache<TKey, TValue> {
 public:
  using Entry = typename ICache<TKey, TValue>::Entry;
  using RemoveCallback = std::function<void(const Entry& removed)>;
  static constexpr std::chrono::milliseconds kSweepPeriod{60000};

  explicit MemoryCache(std::chrono::milliseconds sweepPeriod = kSweepPeriod)
      : m_core(std::make_shared<Core>()), m_timer(sweepPeriod, [core = std::weak_ptr<Core>(m_core)] {
          if (auto held = core.lock()) held->Sweep();
        }) {}

  RemoveCallback Remove() const { return m_core->Callback(); }
  void SetRemove(RemoveCallback callback) { m_core->SetCallback(std::move(callback)); }

  /// ArgumentNullException("entity") for a null entry, here and in SetCache.
  bool AddCache(Entry entity) override { return m_core->Add(Checked(std::move(entity))); }
  bool SetCache(Entry entity) override { return m_core->Set(Checked(std::move(entity))); }
  /// The entry when present and live; an expired one is removed and null returned.
  Entry GetCache(const TKey& key) override { return m_core->Live(key); }
  bool ContainsCache(const TKey& key) override { return m_core->Live(key) != nullptr; }
  /// The live entry's value; with `update`, its UpdateTime becomes now first (sliding expiry). On
  /// false `value` is TValue's default.
  bool TryGetValue(const TKey& key, TValue& value, bool update = false) {
    Entry entry = m_core->Live(key);
    if (!entry) {
      value = TValue{};
      return false;
    }
    if (update) entry->SetUpdateTime(std::chrono::system_clock::now());
    value = entry->Value();
    return true;
  }
  bool RemoveCache(const TKey& key) override {
    Entry removed;
    return RemoveCache(key, removed);
  }
  /// The same, handing out the removed entry (null when there was none).
  bool RemoveCache(const TKey& key, Entry& entity) { return m_core->RemoveKey(key, entity); }
  /// Empties the cache without calling Remove.
  void ClearCache() override { m_core->pairs.Clear(); }
  /// The entries now in the cache, expired ones that nobody has found yet included.
  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    for (auto& pair : m_core->pairs.ToArray()) entries.push_back(std::move(pair.second));
    return entries;
  }

  Task<bool> AddCacheAsync(Entry entity) override {
    return Async([entity = Checked(std::move(entity))](Core& core) { return core.Add(entity); });
  }
  Task<bool> SetCacheAsync(Entry entity) override {
    return Async([entity = Checked(std::move(entity))](Core& core) { return core.Set(entity); });
  }
  Task<Entry> GetCacheAsync(TKey key) override {
    return Async([key = std::move(key)](Core& core) { return core.Live(key); });
  }
  Task<bool> ContainsCacheAsync(TKey key) override {
    return Async([key = std::move(key)](Core& core) { return core.Live(key) != nullptr; });
  }
  Task<bool> RemoveCacheAsync(TKey key) override {
    return Async([key = std::move(key)](Core& core) {
      Entry removed;
      return core.RemoveKey(key, removed);
    });
  }
  Task<void> ClearCacheAsync() override {
    return Async([](Core& core) { core.pairs.Clear(); });
  }

 private:
  // What the pool tasks and the sweep share with the cache, so that they may outlive it.
  struct Core {
    ConcurrentDictionary<TKey, Entry, Hash> pairs;
    mutable std::mutex callbackMutex;
    RemoveCallback callback;

    RemoveCallback Callback() const {
      std::lock_guard lock(callbackMutex);
      return callback;
    }
    void SetCallback(RemoveCallback value) {
      std::lock_guard lock(callbackMutex);
      std::swap(callback, value);
    }

    bool Add(const Entry& entity) { return pairs.TryAdd(entity->Key(), entity); }
    bool Set(const Entry& entity) {
      pairs.AddOrUpdate(entity->Key(), entity);
      return true;
    }
    Entry Live(const TKey& key) {
      Entry entry;
      if (!pairs.TryGetValue(key, entry)) return nullptr;
      if (!entry->IsExpired(std::chrono::system_clock::now())) return entry;
      RemoveExpired(key, entry);
      return nullptr;
    }
    bool RemoveKey(const TKey& key, Entry& removed) {
      return pairs.TryRemove(key, removed) && Notify(removed);
    }
    bool RemoveExpired(const TKey& key, const Entry& expired) {
      return pairs.TryRemoveValue(key, expired) && Notify(expired);
    }
    void Sweep() {
      const auto now = std::chrono::system_clock::now();
      for (const auto& [key, entry] : pairs.ToArray()) {
        if (entry->IsExpired(now)) RemoveExpired(key, entry);
      }
    }
    bool Notify(const Entry& removed) const {
      RemoveCallback notify = Callback();
      if (!notify) return true;
      try {
        notify(removed);
        return true;
      } catch (...) {
        // The owner's callback has no say in the removal, which has happened.
        return false;
      }
    }
  };

  static Entry Checked(Entry entity) {
    if (!entity) throw ArgumentNullException("entity");
    return entity;
  }

  template <class F>
  auto Async(F work) {
    return EasyTask::Run([core = m_core, work = std::move(work)]() mutable { return work(*core); });
  }

  std::shared_ptr<Core> m_core;
  // Last, so that it stops (and waits for a running sweep) before anything else goes.
  SingleTimer m_timer;
};

}  // namespace Corvane
