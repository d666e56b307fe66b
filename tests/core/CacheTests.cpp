/*
 * Checks how MemoryCache stores, expires, replaces and removes entries, with time simulated by
 * moving the update time of an entry into the past. An entry expires once its age passes its
 * Duration, and either a lookup or the background sweep then removes it and calls the Remove
 * callback. Most tests set a long sweep interval so that lookups alone decide what happens; the
 * others use a short one to exercise the sweep. Callbacks may come from another thread, so
 * whatever they record is locked or atomic.
 */
#include <corvane/core/cache/CacheEntry.h>
#include <corvane/core/cache/CacheManagementExtensions.h>
#include <corvane/core/cache/MemoryCache.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

using Cache = MemoryCache<std::string, int>;
using Entry = Cache::Entry;
using SystemClock = std::chrono::system_clock;

// Far longer than a test runs, so no sweep can remove an entry before the lookup being tested.
constexpr auto kNoSweep = std::chrono::hours(1);

std::shared_ptr<CacheEntry<std::string, int>> Stored(const std::string& key, int value,
                                                     std::chrono::seconds age = 0s) {
  // No duration is given, so the default of 60 seconds applies: an age of 59s is alive and 61s is
  // expired.
  auto entry = std::make_shared<CacheEntry<std::string, int>>(key, value);
  entry->SetUpdateTime(SystemClock::now() - age);
  return entry;
}

// Records what the Remove callback hears, from any thread.
class Removals {
 public:
  void Attach(Cache& cache) {
    cache.SetRemove([this](const Entry& removed) {
      std::lock_guard lock(m_mutex);
      m_keys.push_back(removed->Key());
    });
  }
  // Returns a copy taken under the lock, since the sweep may add a key while the caller is
  // comparing.
  std::vector<std::string> Keys() {
    std::lock_guard lock(m_mutex);
    return m_keys;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_keys;
};

template <class Predicate>
bool Eventually(Predicate predicate) {
  // The ten seconds only bound a failing run; a condition that comes true ends the wait within
  // about a millisecond.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// An entry that is replaced in its cache at the moment a lookup reads its age, and reads as expired.
class ReplacedWhileRead final : public ICacheEntry<std::string, int> {
 public:
  ReplacedWhileRead(Cache& cache, Entry replacement)
      : m_cache(cache), m_replacement(std::move(replacement)) {}
  // Sharing the key of the replacement makes SetCache overwrite this very entry.
  const std::string& Key() const override { return m_replacement->Key(); }
  int Value() const override { return 0; }
  void SetValue(int) override {}
  TimeSpan Duration() const override { return 1s; }
  SystemClock::time_point UpdateTime() const override {
    // The replacement is stored on the first read only, so later reads of the age cannot put it
    // back again.
    std::call_once(m_once, [&] { m_cache.SetCache(m_replacement); });
    // One hour against a Duration of one second always reads as expired.
    return SystemClock::now() - 1h;
  }
  void SetUpdateTime(SystemClock::time_point) override {}

 private:
  Cache& m_cache;
  Entry m_replacement;
  // UpdateTime is const but has to change the flag, hence mutable.
  mutable std::once_flag m_once;
};

}  // namespace

TEST(MemoryCache, EntryLivesForItsDurationThenTheFirstLookupRemovesItOnce) {
  Cache cache(kNoSweep);
  Removals removals;
  removals.Attach(cache);
  auto entry = Stored("a", 1, 59s);
  ASSERT_TRUE(cache.AddCache(entry));
  EXPECT_EQ(cache.GetCache("a"), entry);
  EXPECT_TRUE(cache.ContainsCache("a"));

  entry->SetUpdateTime(SystemClock::now() - 61s);
  EXPECT_EQ(cache.GetCache("a"), nullptr);
  EXPECT_FALSE(cache.ContainsCache("a"));
  int value = 7;
  EXPECT_FALSE(cache.TryGetValue("a", value));
  // A failed lookup resets the output, so the 7 does not survive.
  EXPECT_EQ(value, 0);
  // Three lookups followed the expiry, but the callback ran once, because the first of them had
  // already removed the entry.
  EXPECT_EQ(removals.Keys(), std::vector<std::string>{"a"});
  EXPECT_TRUE(cache.Entries().empty());
}

TEST(MemoryCache, SweepRemovesExpiredEntriesButNeverOnesWithoutDuration) {
  Cache cache(10ms);
  Removals removals;
  removals.Attach(cache);
  auto forever = Stored("forever", 1, 24h);
  // A zero duration means no expiry, so even an age of 24 hours must not count.
  forever->SetDuration(TimeSpan::zero());
  cache.SetCache(forever);
  cache.SetCache(Stored("old", 2, 61s));
  cache.SetCache(Stored("young", 3));
  // A lifetime too long for the clock's own unit.
  auto lasting = Stored("lasting", 4);
  lasting->SetDuration(TimeSpan::max());
  cache.SetCache(lasting);
  ASSERT_TRUE(Eventually([&] { return !removals.Keys().empty(); }));
  // Waiting for the first removal is not enough: an entry removed wrongly might go in a later
  // sweep.
  std::this_thread::sleep_for(50ms);  // a few more sweeps
  EXPECT_EQ(removals.Keys(), std::vector<std::string>{"old"});
  EXPECT_EQ(cache.GetCache("forever"), forever);
  EXPECT_NE(cache.GetCache("young"), nullptr);
  EXPECT_EQ(cache.GetCache("lasting"), lasting);
  EXPECT_EQ(cache.Entries().size(), 3u);
}

TEST(MemoryCache, AddKeepsWhatIsThereAndSetReplacesItQuietly) {
  Cache cache(kNoSweep);
  Removals removals;
  removals.Attach(cache);
  auto first = Stored("k", 1);
  ASSERT_TRUE(cache.AddCache(first));
  EXPECT_FALSE(cache.AddCache(Stored("k", 2)));
  EXPECT_EQ(cache.GetCache("k")->Value(), 1);

  // An expired entry that nobody has looked up still holds its key against AddCache.
  first->SetUpdateTime(SystemClock::now() - 61s);
  EXPECT_FALSE(cache.AddCache(Stored("k", 3)));
  EXPECT_EQ(cache.Entries().size(), 1u);

  EXPECT_TRUE(cache.SetCache(Stored("k", 4)));
  EXPECT_EQ(cache.GetCache("k")->Value(), 4);
  cache.ClearCache();
  EXPECT_TRUE(cache.Entries().empty());
  // The callback hears neither the replacement by SetCache nor the entries dropped by ClearCache.
  EXPECT_TRUE(removals.Keys().empty());
  EXPECT_THROW(cache.AddCache(nullptr), ArgumentNullException);
}

TEST(MemoryCache, TryGetValueWithUpdateSlidesTheExpiry) {
  Cache cache(kNoSweep);
  auto entry = Stored("k", 5, 50s);
  cache.SetCache(entry);
  int value = 0;
  // Read at 50 s without update: the age stays, and the entry is gone 11 s later.
  ASSERT_TRUE(cache.TryGetValue("k", value));
  EXPECT_EQ(value, 5);
  EXPECT_LT(entry->UpdateTime(), SystemClock::now() - 49s);
  // With update the age starts again, so the same 50 s later it lives on.
  ASSERT_TRUE(cache.TryGetValue("k", value, true));
  EXPECT_GT(entry->UpdateTime(), SystemClock::now() - 5s);
  // If the update had not restarted the age, the entry would now be about 100 seconds old and the
  // next lookup would fail.
  entry->SetUpdateTime(entry->UpdateTime() - 50s);
  ASSERT_TRUE(cache.TryGetValue("k", value, true));
  // The lookup above restarted the age once more, so 61 seconds back is past the 60 second limit.
  entry->SetUpdateTime(entry->UpdateTime() - 61s);
  EXPECT_FALSE(cache.TryGetValue("k", value, true));
}

TEST(MemoryCache, RemoveReportsTheCallbacksFailureButTheEntryIsGone) {
  Cache cache(kNoSweep);
  int calls = 0;
  cache.SetRemove([&](const Entry&) { ++calls; });
  EXPECT_FALSE(cache.RemoveCache("absent"));
  EXPECT_EQ(calls, 0);

  auto entry = Stored("k", 1);
  cache.SetCache(entry);
  Entry removed;
  // This form also hands back the removed entry, the same object that was stored.
  EXPECT_TRUE(cache.RemoveCache("k", removed));
  EXPECT_EQ(removed, entry);
  EXPECT_EQ(calls, 1);

  cache.SetCache(entry);
  cache.SetRemove([](const Entry&) { throw std::runtime_error("owner failed"); });
  // The entry leaves the cache although the callback throws; false reports the failure and does
  // not mean that the key was absent.
  EXPECT_FALSE(cache.RemoveCache("k"));
  EXPECT_FALSE(cache.ContainsCache("k"));
}

TEST(MemoryCache, ExpiryLeavesAnEntryStoredSinceTheLookupReadIt) {
  Cache cache(kNoSweep);
  Removals removals;
  removals.Attach(cache);
  auto fresh = Stored("k", 9);
  // The lookup finds the old entry, and reading its age stores fresh under the same key. The
  // lookup then sees the old one expired and removes it. The removal must compare the entry and
  // not just the key, or fresh would be lost.
  cache.SetCache(std::make_shared<ReplacedWhileRead>(cache, fresh));
  EXPECT_EQ(cache.GetCache("k"), nullptr);  // the lookup saw the old entry expired
  EXPECT_EQ(cache.GetCache("k"), fresh);
  EXPECT_TRUE(removals.Keys().empty());
}

TEST(MemoryCache, ShortcutsBuildEntriesWithDurationInMilliseconds) {
  Cache cache(kNoSweep);
  AddCache(cache, "default", 1);
  // 0ms gives an entry that never expires, not one that expires at once.
  AddCache(cache, "forever", 2, 0ms);
  SetCache(cache, "short", 3, 1500ms);
  EXPECT_EQ(cache.GetCache("default")->Duration(), 60000ms);
  EXPECT_EQ(cache.GetCache("forever")->Duration(), TimeSpan::zero());
  EXPECT_EQ(cache.GetCache("short")->Duration(), 1500ms);
  // The key is taken, so the shortcut keeps the first value, just as the AddCache method does.
  AddCache(cache, "default", 4);
  EXPECT_EQ(cache.GetCache("default")->Value(), 1);
}

TEST(MemoryCache, AsyncFormsRunTheSameCallsAndOutliveTheCache) {
  auto cache = std::make_unique<Cache>(kNoSweep);
  EXPECT_TRUE(cache->AddCacheAsync(Stored("a", 1)).Get());
  EXPECT_FALSE(cache->AddCacheAsync(Stored("a", 2)).Get());
  EXPECT_TRUE(cache->SetCacheAsync(Stored("b", 3)).Get());
  EXPECT_EQ(cache->GetCacheAsync("b").Get()->Value(), 3);
  EXPECT_TRUE(cache->ContainsCacheAsync("a").Get());
  EXPECT_TRUE(cache->RemoveCacheAsync("a").Get());
  // The task may still be running when the cache is destroyed, and it must finish without touching
  // freed state.
  Task<Entry> late = cache->GetCacheAsync("b");
  cache.reset();
  late.Wait();
  EXPECT_FALSE(late.IsFaulted());
}

TEST(MemoryCache, ManyThreadsStoreReadAndSweepAtOnce) {
  Cache cache(1ms);
  std::atomic<int> removed{0};
  cache.SetRemove([&](const Entry&) { removed.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while threads run. The captured
    // references stay valid because the threads are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Four threads share 16 keys, so they keep replacing and removing the entries of one
        // another.
        const std::string key = std::to_string((i + t) % 16);
        // Every third entry is stored already expired, so lookups and sweeps compete to remove it.
        cache.SetCache(Stored(key, i, i % 3 == 0 ? 61s : 0s));
        int value = 0;
        cache.TryGetValue(key, value, i % 2 == 0);
        // Another thread or the sweep may have removed the key since it was stored, so the result
        // can be null.
        if (auto entry = cache.GetCache(key)) entry->SetValue(value + 1);
        if (i % 50 == 0) cache.RemoveCache(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(removed.load(), 0);
  for (const Entry& entry : cache.Entries()) EXPECT_FALSE(entry->Key().empty());
}
