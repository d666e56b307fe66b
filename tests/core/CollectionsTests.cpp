#include <corvane/core/collections/ConcurrentDictionary.h>
#include <corvane/core/collections/ConcurrentDoublyDictionary.h>
#include <corvane/core/collections/ConcurrentList.h>
#include <corvane/core/collections/ConcurrentMultiDictionary.h>
#include <corvane/core/collections/DictionaryExtension.h>
#include <corvane/core/collections/LockScope.h>
#include <corvane/core/collections/NameValueCollection.h>
#include <corvane/core/collections/Swap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace Corvane;

namespace {

std::vector<int> Items(const ConcurrentList<int>& list) {
  return list.ToArray();
}

}  // namespace

TEST(ConcurrentList, RemoveAtPastTheEndDoesNothingAndANegativeIndexThrows) {
  ConcurrentList<int> list(std::vector<int>{1, 2, 3});
  list.RemoveAt(3);
  list.RemoveAt(100);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
  EXPECT_THROW(list.RemoveAt(-1), ArgumentOutOfRangeException);
  list.RemoveAt(1);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3}));
}

TEST(ConcurrentList, SearchesFindFirstAndLastPositions) {
  ConcurrentList<std::string> empty;
  EXPECT_EQ(empty.IndexOf("x"), -1);
  EXPECT_EQ(empty.LastIndexOf("x"), -1);
  EXPECT_EQ(empty.FindLastIndex([](const std::string&) { return true; }), -1);

  ConcurrentList<std::string> list(std::vector<std::string>{"x", "y", "x", "z"});
  struct Case {
    int32_t found;
    int32_t expected;
  };
  const Case cases[] = {
      {list.IndexOf("x"), 0},
      {list.IndexOf("x", 1), 2},
      {list.IndexOf("x", 1, 1), -1},
      {list.IndexOf("x", 4), -1},
      {list.LastIndexOf("x"), 2},
      {list.LastIndexOf("x", 1), 0},
      {list.LastIndexOf("x", 3, 1), -1},
      {list.FindIndex([](const std::string& s) { return s == "x"; }), 0},
      {list.FindIndex(1, [](const std::string& s) { return s == "x"; }), 2},
      {list.FindIndex(1, 1, [](const std::string& s) { return s == "x"; }), -1},
      {list.FindLastIndex([](const std::string& s) { return s == "x"; }), 2},
      {list.FindLastIndex(1, [](const std::string& s) { return s == "x"; }), 0},
      {list.FindLastIndex(3, 1, [](const std::string& s) { return s == "x"; }), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
  EXPECT_TRUE(list.Contains("z"));
  EXPECT_FALSE(list.Contains("w"));
}

TEST(ConcurrentList, FindGivesTheDefaultWhenNothingMatches) {
  ConcurrentList<int> numbers(std::vector<int>{5, 6, 7});
  EXPECT_EQ(numbers.Find([](int n) { return n > 10; }), 0);
  EXPECT_EQ(numbers.Find([](int n) { return n > 5; }), 6);
  EXPECT_EQ(numbers.FindLast([](int n) { return n > 5; }), 7);
  EXPECT_EQ(numbers.FindAll([](int n) { return n != 6; }), (std::vector<int>{5, 7}));
  ConcurrentList<std::string> texts;
  EXPECT_EQ(texts.Find([](const std::string&) { return true; }), "");
}

TEST(ConcurrentList, EmptyListAcceptsTrueForAllAndRemoveAll) {
  ConcurrentList<int> list;
  EXPECT_TRUE(list.TrueForAll([](int) { return false; }));
  list.RemoveAll([](int) { return true; });
  EXPECT_EQ(list.Count(), 0);

  list.AddRange(std::vector<int>{1, 2, 3, 4});
  EXPECT_FALSE(list.TrueForAll([](int n) { return n < 4; }));
  list.RemoveAll([](int n) { return n % 2 == 0; });
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3}));
}

TEST(ConcurrentList, TrimExcessShrinksOnlyBelowNinetyPercent) {
  for (auto [count, capacity] :
       {std::pair{95, 100}, std::pair{80, 80}, std::pair{90, 100}, std::pair{89, 89}}) {
    ConcurrentList<int> list(100);
    for (int i = 0; i < count; ++i) list.Add(i);
    list.TrimExcess();
    EXPECT_EQ(list.Capacity(), capacity) << count << " items";
  }
}

TEST(ConcurrentList, BinarySearchGivesTheComplementOfTheInsertPosition) {
  ConcurrentList<int> list(std::vector<int>{10, 20, 30, 40});
  EXPECT_EQ(list.BinarySearch(25), -3);
  EXPECT_EQ(list.BinarySearch(30), 2);
  EXPECT_EQ(list.BinarySearch(50), ~4);
  EXPECT_EQ(list.BinarySearch(0, 2, 30), ~2);
  ConcurrentList<int> descending(std::vector<int>{40, 30, 20});
  EXPECT_EQ(descending.BinarySearch(30, std::greater<>()), 1);
}

TEST(ConcurrentList, EditsByPositionAndRange) {
  ConcurrentList<int> list;
  list.Add(1);
  list.Insert(0, 0);
  list.Insert(2, 3);
  list.InsertRange(2, std::vector<int>{2, 2});
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 2, 3}));
  list.SetItem(3, 9);
  EXPECT_EQ(list.Item(3), 9);
  EXPECT_TRUE(list.Remove(9));
  EXPECT_FALSE(list.Remove(9));
  EXPECT_EQ(list.GetRange(1, 2), (std::vector<int>{1, 2}));
  list.Reverse(0, 2);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 0, 2, 3}));
  list.Sort(std::greater<>());
  EXPECT_EQ(Items(list), (std::vector<int>{3, 2, 1, 0}));
  list.Sort();
  list.Reverse();
  list.RemoveRange(1, 2);
  EXPECT_EQ(Items(list), (std::vector<int>{3, 0}));
  EXPECT_EQ(list.ConvertAll([](int n) { return std::to_string(n); }), (std::vector<std::string>{"3", "0"}));
  std::vector<int> target(4, -1);
  list.CopyTo(target, 2);
  EXPECT_EQ(target, (std::vector<int>{-1, -1, 3, 0}));
  int sum = 0;
  list.ForEach([&](int n) { sum += n; });
  EXPECT_EQ(sum, 3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ConcurrentList, RejectsIndexesAndRangesOutsideTheList) {
  ConcurrentList<int> list(std::vector<int>{1, 2, 3});
  std::vector<int> small(2);
  const std::vector<std::pair<const char*, std::function<void()>>> outOfRange = {
      {"Item(-1)", [&] { list.Item(-1); }},
      {"Item(Count)", [&] { list.Item(3); }},
      {"SetItem(Count)", [&] { list.SetItem(3, 0); }},
      {"Insert(Count + 1)", [&] { list.Insert(4, 0); }},
      {"InsertRange(-1)", [&] { list.InsertRange(-1, std::vector<int>{1}); }},
      {"IndexOf from Count + 1", [&] { list.IndexOf(1, 4); }},
      {"LastIndexOf from Count", [&] { list.LastIndexOf(1, 3); }},
      {"FindLastIndex too long", [&] { list.FindLastIndex(1, 3, [](int) { return true; }); }},
      {"LastIndexOf from the largest index", [&] { list.LastIndexOf(1, INT32_MAX); }},
      {"FindLastIndex from the largest index",
       [&] { list.FindLastIndex(INT32_MAX, [](int) { return true; }); }},
      {"negative capacity", [&] { ConcurrentList<int> bad(-1); }},
      {"capacity below count", [&] { list.SetCapacity(2); }},
      {"GetRange negative count", [&] { list.GetRange(0, -1); }},
      {"CopyTo negative index", [&] { list.CopyTo(small, -1); }},
  };
  for (const auto& [name, call] : outOfRange) EXPECT_THROW(call(), ArgumentOutOfRangeException) << name;
  const std::vector<std::pair<const char*, std::function<void()>>> badRange = {
      {"RemoveRange", [&] { list.RemoveRange(2, 2); }},
      {"GetRange", [&] { list.GetRange(1, 3); }},
      {"Reverse", [&] { list.Reverse(3, 1); }},
      {"CopyTo a small array", [&] { list.CopyTo(small, 0); }},
  };
  for (const auto& [name, call] : badRange) EXPECT_THROW(call(), ArgumentException) << name;
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
}

TEST(ConcurrentList, CallbacksMayReadButNotChangeTheList) {
  ConcurrentList<int> list(std::vector<int>{1, 2, 3});
  int seen = 0;
  list.ForEach([&](int) { seen += list.Count(); });
  EXPECT_EQ(seen, 9);

  EXPECT_THROW(list.ForEach([&](int n) { list.Add(n); }), InvalidOperationException);
  EXPECT_THROW(list.RemoveAll([&](int) {
    list.Clear();
    return true;
  }),
               InvalidOperationException);
  EXPECT_THROW(list.Sort([&](int a, int b) {
    list.RemoveAt(0);
    return a < b;
  }),
               InvalidOperationException);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2, 3}));
  list.Add(4);  // the refusal ends with the callback
  EXPECT_EQ(list.Count(), 4);
}

TEST(ConcurrentList, AThrowingComparerBecomesAnInvalidOperationCarryingIt) {
  ConcurrentList<int> list(std::vector<int>{3, 1, 2});
  auto failing = [](int, int) -> bool { throw std::runtime_error("bad compare"); };
  for (auto call : std::vector<std::function<void()>>{[&] { list.Sort(failing); },
                                                      [&] { list.BinarySearch(2, failing); }}) {
    try {
      call();
      FAIL() << "no exception";
    } catch (const InvalidOperationException& e) {
      EXPECT_EQ(ExceptionMessage(e.Inner()), "bad compare");
    }
  }
}

TEST(ConcurrentList, AComparerThatIsNoOrderingNeverTakesTheSortOutsideTheList) {
  std::vector<int> items(200, 5);
  for (int i = 0; i < 50; ++i) items[static_cast<size_t>(i * 4)] = i;
  ConcurrentList<int> list(items);
  std::mt19937 random(7);
  const std::vector<std::function<bool(int, int)>> comparers = {
      [](int a, int b) { return a <= b; },
      [](int, int) { return true; },
      [&](int, int) { return random() % 2 == 0; },
  };
  for (const auto& comparer : comparers) list.Sort(comparer);
  list.Sort(10, 100, [](int a, int b) { return a <= b; });
  std::vector<int> sorted = Items(list);
  std::sort(sorted.begin(), sorted.end());
  std::sort(items.begin(), items.end());
  EXPECT_EQ(sorted, items);

  list.Sort();
  EXPECT_EQ(Items(list), items);
}

TEST(ConcurrentList, AnEnumerationSeesTheItemsPresentWhenItStarted) {
  ConcurrentList<int> list(std::vector<int>{1, 2});
  auto snapshot = list.GetEnumerator();
  std::thread adder([&] { list.Add(3); });
  adder.join();
  std::vector<int> walked(snapshot.begin(), snapshot.end());
  EXPECT_EQ(walked, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.GetEnumerator(), (std::vector<int>{1, 2, 3}));
}

TEST(ConcurrentList, KeepsEveryItemAddedFromManyThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  ConcurrentList<int> list;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        list.Add(t * kPerThread + i);
        if (i % 10 == 0) list.GetEnumerator();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  list.Sort();
  auto items = list.ToArray();
  ASSERT_EQ(items.size(), static_cast<size_t>(kThreads * kPerThread));
  for (int i = 0; i < kThreads * kPerThread; ++i) EXPECT_EQ(items[static_cast<size_t>(i)], i);
}

TEST(ConcurrentDoublyDictionary, KeepsEveryKeyAndValueUnique) {
  ConcurrentDoublyDictionary<int, std::string> map;
  EXPECT_TRUE(map.TryAdd(1, "a"));
  EXPECT_FALSE(map.TryAdd(2, "a"));
  EXPECT_FALSE(map.TryAdd(1, "b"));
  EXPECT_EQ(map.KeyToValue(), (std::unordered_map<int, std::string>{{1, "a"}}));
  EXPECT_EQ(map.ValueToKey(), (std::unordered_map<std::string, int>{{"a", 1}}));

  std::string value;
  int key = -1;
  EXPECT_TRUE(map.TryGetFromKey(1, value));
  EXPECT_EQ(value, "a");
  EXPECT_TRUE(map.TryGetFromValue("a", key));
  EXPECT_EQ(key, 1);
  EXPECT_FALSE(map.TryGetFromKey(2, value));
  EXPECT_EQ(value, "");

  EXPECT_TRUE(map.TryAdd(2, "b"));
  EXPECT_TRUE(map.TryRemoveFromKey(1, value));
  EXPECT_EQ(value, "a");
  EXPECT_FALSE(map.TryGetFromValue("a", key));
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(map.TryRemoveFromValue("b", key));
  EXPECT_EQ(key, 2);
  EXPECT_FALSE(map.TryRemoveFromValue("b", key));
  EXPECT_TRUE(map.KeyToValue().empty());
}

TEST(ConcurrentDoublyDictionary, TwoThreadsAddingOneValueNeverBothSucceed) {
  for (int round = 0; round < 50; ++round) {
    ConcurrentDoublyDictionary<int, int> map;
    std::atomic<int> added{0};
    std::latch start(2);
    auto add = [&](int key) {
      start.arrive_and_wait();
      if (map.TryAdd(key, 7)) ++added;
    };
    std::thread first(add, 1);
    std::thread second(add, 2);
    first.join();
    second.join();
    ASSERT_EQ(added.load(), 1);
    EXPECT_EQ(map.KeyToValue().size(), 1u);
    EXPECT_EQ(map.ValueToKey().size(), 1u);
  }
}

TEST(ConcurrentMultiDictionary, ReachesEachEntryByBothKeys) {
  ConcurrentMultiDictionary<int, std::string, std::string> map;
  EXPECT_TRUE(map.TryAdd(1, "k2", "v"));
  EXPECT_FALSE(map.TryAdd(1, "k3", "w"));
  EXPECT_FALSE(map.ContainsKey(std::string("k3")));
  EXPECT_FALSE(map.TryAdd(4, "k2", "w"));
  EXPECT_FALSE(map.ContainsKey(4));
  EXPECT_EQ(map.Count(), 1);

  std::string value;
  EXPECT_TRUE(map.TryGetValue(std::string("k2"), value));
  EXPECT_EQ(value, "v");
  EXPECT_TRUE(map.TryAdd(5, "k5", "x"));
  EXPECT_EQ(map.Count(), 2);

  EXPECT_TRUE(map.TryRemove(1, value));
  EXPECT_EQ(value, "v");
  EXPECT_FALSE(map.ContainsKey(std::string("k2")));
  EXPECT_TRUE(map.TryRemove(std::string("k5"), value));
  EXPECT_EQ(value, "x");
  EXPECT_FALSE(map.ContainsKey(5));
  EXPECT_FALSE(map.TryRemove(5, value));
  EXPECT_EQ(value, "");
}

TEST(ConcurrentMultiDictionary, TellsSameTypedKeysApartByTheSecondKeyTag) {
  ConcurrentMultiDictionary<int, int, std::string> map;
  EXPECT_TRUE(map.TryAdd(1, 2, "v"));
  std::string value;
  EXPECT_FALSE(map.TryGetValue(2, value));
  EXPECT_TRUE(map.TryGetValue(kSecondKey, 2, value));
  EXPECT_EQ(value, "v");
  EXPECT_TRUE(map.ContainsKey(kSecondKey, 2));
  EXPECT_TRUE(map.TryRemove(kSecondKey, 2, value));
  EXPECT_FALSE(map.ContainsKey(1));
  map.TryAdd(3, 4, "w");
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_FALSE(map.ContainsKey(kSecondKey, 4));
}

TEST(ConcurrentDictionary, GetOrAddKeepsTheFirstStoredValue) {
  ConcurrentDictionary<int, std::string> map;
  EXPECT_EQ(map.GetOrAdd(1, [] { return std::string("first"); }), "first");
  EXPECT_EQ(map.GetOrAdd(1, [] { return std::string("second"); }), "first");

  ConcurrentDictionary<int, int> shared;
  std::atomic<int> next{1};
  std::vector<int> got(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] { got[i] = shared.GetOrAdd(0, [&] { return next++; }); });
  }
  for (auto& thread : threads) thread.join();
  int stored = 0;
  ASSERT_TRUE(shared.TryGetValue(0, stored));
  for (int value : got) EXPECT_EQ(value, stored);
}

TEST(DictionaryExtension, RemoveRunsThePredicateOnASnapshotOutsideTheLock) {
  ConcurrentDictionary<int, int> map;
  for (int i = 0; i < 6; ++i) map.TryAdd(i, i * 10);
  EXPECT_EQ(Remove(map, nullptr), 0);
  EXPECT_EQ(map.Count(), 6);

  // The predicate uses the map itself, which would deadlock under the map's lock.
  int removed = Remove(map, [&](const int& key, const int& value) {
    map.TryAdd(100 + key, 0);
    return value >= 30;
  });
  EXPECT_EQ(removed, 3);
  EXPECT_FALSE(map.ContainsKey(3));
  EXPECT_TRUE(map.ContainsKey(2));
  EXPECT_TRUE(map.ContainsKey(105));

  int before = map.Count();
  EXPECT_EQ(Remove(map, [](const int&, const int&) { return true; }), before);
  EXPECT_EQ(map.Count(), 0);
}

TEST(DictionaryExtension, PlainMapHelpersAddReplaceAndDefault) {
  std::map<std::string, int> map;
  EXPECT_TRUE(TryAdd(map, "a", 1));
  EXPECT_FALSE(TryAdd(map, "a", 2));
  EXPECT_EQ(map["a"], 1);
  AddOrUpdate(map, "a", 3);
  AddOrUpdate(map, "b", 4);
  EXPECT_EQ(map, (std::map<std::string, int>{{"a", 3}, {"b", 4}}));
  EXPECT_EQ(GetValue(map, "a"), 3);
  EXPECT_EQ(GetValue(map, "z"), 0);
  std::unordered_map<int, std::string> texts{{1, "x"}};
  EXPECT_EQ(GetValue(texts, 2), "");
}

TEST(Swap, ExchangesTwoValuesAndLeavesOneVariableAlone) {
  std::string x = "x";
  std::string y = "y";
  Swap::Execute(x, y);
  EXPECT_EQ(x, "y");
  EXPECT_EQ(y, "x");
  Swap::Execute(x, x);
  EXPECT_EQ(x, "y");
}

TEST(LockScope, ReadersShareTheLockAndAWriterWaitsForThem) {
  std::shared_mutex locks;
  std::atomic<bool> written{false};
  std::thread writer;
  {
    ReadLock read(locks);
    std::thread([&] {
      EXPECT_TRUE(locks.try_lock_shared());
      locks.unlock_shared();
      EXPECT_FALSE(locks.try_lock());
    }).join();
    writer = std::thread([&] {
      WriteLock write(locks);
      written = true;
    });
    EXPECT_FALSE(written.load());
    read.Dispose();
    read.Dispose();  // releases once only
    writer.join();
  }
  EXPECT_TRUE(written.load());
  EXPECT_TRUE(locks.try_lock());
  locks.unlock();
}

TEST(LockScope, ABlockLeftByAnExceptionReleasesItsLock) {
  std::shared_mutex locks;
  try {
    WriteLock write(locks);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(locks.try_lock());
  locks.unlock();
  try {
    ReadLock read(locks);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(locks.try_lock());
  locks.unlock();
}

TEST(NameValueCollection, FoldsCaseAndKeepsTheFirstSpelling) {
  IgnoreCaseNameValueCollection headers;
  headers.Add("Accept", "a");
  headers.Add("ACCEPT", "b");
  headers.Add("Host", "h");
  EXPECT_EQ(headers.Count(), 2);
  EXPECT_EQ(headers.Get("accept"), "a,b");
  EXPECT_EQ(headers.GetValues("aCCept"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(headers.AllKeys(), (std::vector<std::string>{"Accept", "Host"}));
  EXPECT_EQ(headers.GetKey(0), "Accept");
  EXPECT_EQ(headers.Get(0), "a,b");
  EXPECT_EQ(headers.Get("Missing"), std::nullopt);
  EXPECT_EQ(headers.GetValues("Missing"), std::nullopt);
  EXPECT_THROW(headers.GetKey(2), ArgumentOutOfRangeException);

  headers.Add("Straße", "1");
  EXPECT_EQ(headers.Get("STRAßE"), "1");
  EXPECT_EQ(headers.Get("STRASSE"), std::nullopt);  // no locale rules beyond ASCII letters
}

TEST(NameValueCollection, SetReplacesRemoveKeepsTheOrderOfTheRest) {
  NameValueCollection collection;
  collection.Add("host", "a");
  collection.Add("host", "b");
  collection.Add("Empty", std::nullopt);
  collection.Add("Last", "z");
  collection.Set("Host", "x");
  EXPECT_EQ(collection.Get("HOST"), "x");
  EXPECT_EQ(collection.Get("empty"), std::nullopt);
  EXPECT_EQ(collection.GetValues("empty"), std::nullopt);
  EXPECT_EQ(collection.Count(), 3);

  collection.Remove("EMPTY");
  collection.Remove("never added");
  EXPECT_EQ(collection.AllKeys(), (std::vector<std::string>{"host", "Last"}));
  EXPECT_EQ(collection.Get("last"), "z");
  EXPECT_EQ(collection.Get(1), "z");
  collection.Set("new", std::nullopt);
  EXPECT_EQ(collection.AllKeys().back(), "new");
  collection.Clear();
  EXPECT_EQ(collection.Count(), 0);
}

TEST(NameValueCollection, OrdinalComparisonTellsCasesApart) {
  NameValueCollection exact(NameComparison::Ordinal);
  exact.Add("Name", "1");
  exact.Add("name", "2");
  EXPECT_EQ(exact.Count(), 2);
  EXPECT_EQ(exact.Get("Name"), "1");
  EXPECT_EQ(exact.Get("NAME"), std::nullopt);
}

TEST(NameValueCollection, KVIsAPlainDictionaryOfJoinedValues) {
  IgnoreCaseNameValueCollection collection;
  collection.Add("A", "1");
  collection.Add("a", "2");
  collection.Add("b", "3");
  collection.Add("c", std::nullopt);
  auto view = KV(collection);
  EXPECT_EQ(view, (std::map<std::string, std::optional<std::string>>{
                      {"A", "1,2"}, {"b", "3"}, {"c", std::nullopt}}));
  collection.Add("d", "4");
  EXPECT_EQ(view.size(), 3u);
}
