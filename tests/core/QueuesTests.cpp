/*
 * Covers two bounded queues, a queue that pushes its items to a callback, and an object pool.
 * IntelligentDataQueue limits the summed size of its items and reports each change between free
 * and full, while IntelligentConcurrentQueue limits the number of items; in both, a producer that
 * finds the queue full can be made to wait. TriggerQueue hands items in order to its callback on
 * another thread. ObjectPool keeps returned objects up to a capacity and gives them out again.
 * Tests with several threads meet through tasks, locks and condition variables, mostly with a time
 * limit.
 */
#include <corvane/core/queues/IntelligentConcurrentQueue.h>
#include <corvane/core/queues/IntelligentDataQueue.h>
#include <corvane/core/queues/ObjectPool.h>
#include <corvane/core/queues/TriggerQueue.h>

#include <corvane/core/WorkerPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// Limit for waits that should end early: long enough for a slow machine, yet finite, so a hang
// becomes a failure.
constexpr auto kPatience = 10s;

// The queue adds up Size, while id only tells items apart. The defaults make Item() a blank with
// id 0, which is what a failed peek leaves behind.
struct Item : IQueueData {
  explicit Item(int32_t size = 0, int id = 0) : size(size), id(id) {}
  int32_t Size() const override { return size; }
  int32_t size;
  int id;
};

using Queue = IntelligentDataQueue<Item>;

/// Collects the free/full reports of a queue.
struct Reports {
  std::mutex mutex;
  std::vector<bool> values;

  void Attach(Queue& queue) {
    // The callback keeps a pointer to this object, so the Reports must stay alive for as long as
    // the queue may still report.
    queue.SetOnQueueChanged([this](bool free) {
      std::lock_guard lock(mutex);
      values.push_back(free);
    });
  }
  std::vector<bool> Take() {
    std::lock_guard lock(mutex);
    // Empties the list as it reads it, so each Take gives only the reports since the previous one.
    return std::exchange(values, {});
  }
};

}  // namespace

TEST(IntelligentDataQueue, ReportsFullOneOperationLateAndFreeOnce) {
  Queue queue(100);
  // With waiting left on, the third Enqueue below would block until the timeout.
  queue.SetOverflowWait(false);
  Reports reports;
  reports.Attach(queue);

  queue.Enqueue(Item(60));
  // The bound is tested before the item is added: 60 is below 100, so this one goes in and brings
  // the size to 120 without a report.
  queue.Enqueue(Item(60));
  EXPECT_EQ(queue.ActualSize(), 120);
  EXPECT_TRUE(reports.Take().empty());
  EXPECT_FALSE(queue.Check());

  // Finds 120 against a bound of 100 and reports full, but is still added because waiting is off.
  queue.Enqueue(Item(10));
  EXPECT_EQ(reports.Take(), std::vector<bool>{false});
  EXPECT_FALSE(queue.Free());
  EXPECT_EQ(queue.Count(), 3u);

  Item item;
  ASSERT_TRUE(queue.TryDequeue(item));
  EXPECT_EQ(item.Size(), 60);
  // Taking 60 from 130 leaves 70, below the bound, and that change is reported. The next take
  // leaves 10, which is no change and brings no report.
  EXPECT_EQ(reports.Take(), std::vector<bool>{true});
  ASSERT_TRUE(queue.TryDequeue(item));
  EXPECT_TRUE(reports.Take().empty());
  EXPECT_EQ(queue.ActualSize(), 10);
}

TEST(IntelligentDataQueue, BoundsBelowOneAreStoredAsOne) {
  for (int64_t bound : {int64_t{0}, int64_t{-5}}) {
    Queue queue(bound);
    EXPECT_EQ(queue.MaxSize(), 1);
    queue.SetMaxSize(bound);
    EXPECT_EQ(queue.MaxSize(), 1);
  }
  EXPECT_EQ(Queue().MaxSize(), 10 * 1024 * 1024);
  EXPECT_EQ(Queue().Timeout(), 30000ms);
  EXPECT_TRUE(Queue().OverflowWait());
}

TEST(IntelligentDataQueue, OverflowWaitEndsAtTheTimeoutOrWhenRoomIsMade) {
  Queue queue(10);
  queue.Enqueue(Item(10));
  queue.SetTimeout(100ms);
  auto start = std::chrono::steady_clock::now();
  // The size of 10 already meets the bound, so this waits the full 100 ms and is then added
  // anyway, which gives 11. The timeout limits the wait; it does not reject the item.
  queue.Enqueue(Item(1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(queue.ActualSize(), 11);

  queue.SetTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  Reports reports;
  reports.Attach(queue);
  start = std::chrono::steady_clock::now();
  Task<void> producer = RunOnPool([&] { queue.Enqueue(Item(5, 3)); });
  // The consumer is not held back by the waiting producer, and its report gets through.
  Item item;
  ASSERT_TRUE(queue.TryDequeue(item));
  ASSERT_TRUE(queue.TryDequeue(item));
  ASSERT_TRUE(producer.WaitFor(kPatience));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience);
  ASSERT_TRUE(queue.TryDequeue(item));
  EXPECT_EQ(item.id, 3);
  // The queue became full during the timed-out Enqueue, before these reports were attached, so
  // only the return to free is seen.
  EXPECT_EQ(reports.Take(), std::vector<bool>{true});
}

TEST(IntelligentDataQueue, ATimeoutOfMaxWaitsForRoom) {
  Queue queue(10);
  queue.Enqueue(Item(10));
  // Adding this value to the current time would overflow, so the queue cannot treat it as an
  // ordinary deadline.
  queue.SetTimeout(std::chrono::milliseconds::max());
  std::mutex mutex;
  std::condition_variable changed;
  bool reportedFull = false;
  queue.SetOnQueueChanged([&](bool free) {
    std::lock_guard lock(mutex);
    reportedFull = reportedFull || !free;
    changed.notify_all();
  });
  Task<void> producer = RunOnPool([&] { queue.Enqueue(Item(1, 2)); });
  {
    // The producer reports full just before its overflow wait.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return reportedFull; }));
  }
  std::this_thread::sleep_for(50ms);  // room for a wait that ends at once to show
  EXPECT_FALSE(producer.IsCompleted());
  EXPECT_EQ(queue.Count(), 1u);

  Item item;
  ASSERT_TRUE(queue.TryDequeue(item));
  ASSERT_TRUE(producer.WaitFor(kPatience));
  ASSERT_TRUE(queue.TryDequeue(item));
  EXPECT_EQ(item.id, 2);
}

TEST(IntelligentDataQueue, ClearPeekAndDequeueOnEmpty) {
  Queue queue(100);
  // Starts with id 7 so that the reset to a default item by the failed peek shows.
  Item item(7, 7);
  EXPECT_FALSE(queue.TryPeek(item));
  EXPECT_EQ(item.id, 0);
  EXPECT_FALSE(queue.TryDequeue(item));

  for (int id = 1; id <= 3; ++id) queue.Enqueue(Item(10, id));
  ASSERT_TRUE(queue.TryPeek(item));
  EXPECT_EQ(item.id, 1);
  EXPECT_EQ(queue.Count(), 3u);

  std::vector<int> cleared;
  // Passes the removed items to the callback from oldest to newest.
  queue.Clear([&](Item& removed) { cleared.push_back(removed.id); });
  EXPECT_EQ(cleared, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.ActualSize(), 0);
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(IntelligentDataQueue, HoldsPointersToItems) {
  // Size is read through the pointer, so the queue can share items instead of holding them by
  // value.
  IntelligentDataQueue<std::shared_ptr<Item>> queue(10);
  queue.Enqueue(std::make_shared<Item>(4));
  EXPECT_EQ(queue.ActualSize(), 4);
  std::shared_ptr<Item> item;
  EXPECT_TRUE(queue.TryDequeue(item));
  EXPECT_FALSE(queue.TryDequeue(item));
  // A failed take resets the output, so the caller does not go on holding the earlier item.
  EXPECT_EQ(item, nullptr);
}

TEST(IntelligentDataQueue, FailingReportReachesTheProducerAndDropsItsItem) {
  Queue queue(10);
  queue.SetOverflowWait(false);
  queue.Enqueue(Item(10));
  queue.SetOnQueueChanged([](bool) { throw std::runtime_error("report failed"); });
  // The size of 10 meets the bound, so the report runs before the item is stored. Its exception
  // leaves Enqueue at that point, and the count stays at 1.
  EXPECT_THROW(queue.Enqueue(Item(1)), std::runtime_error);
  EXPECT_EQ(queue.Count(), 1u);
}

TEST(IntelligentDataQueue, LastReportMatchesTheStateUnderContention) {
  Queue queue(50);
  queue.SetOverflowWait(false);
  std::mutex mutex;
  std::vector<bool> reports;
  std::atomic<bool> overlapping{false};
  std::atomic<int> inside{0};
  queue.SetOnQueueChanged([&](bool free) {
    // A value other than 0 means that another report is still running, so this catches callbacks
    // that overlap.
    if (inside.fetch_add(1) != 0) overlapping = true;
    {
      std::lock_guard lock(mutex);
      reports.push_back(free);
    }
    inside.fetch_sub(1);
  });

  constexpr int kItems = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) queue.Enqueue(Item(10));
  });
  std::thread consumer([&] {
    Item item;
    // Only successful takes count, so the consumer spins while the queue is empty. It takes 10000
    // of the 20000 items.
    for (int taken = 0; taken < kItems / 2;) {
      if (queue.TryDequeue(item)) ++taken;
    }
  });
  producer.join();
  consumer.join();

  std::lock_guard lock(mutex);
  EXPECT_FALSE(overlapping.load());
  // A new queue counts as free, so the first report has to be full, and from there the two must
  // alternate.
  bool previous = true;
  for (bool report : reports) {
    ASSERT_NE(report, previous) << "two reports of the same state in a row";
    previous = report;
  }
  EXPECT_EQ(previous, queue.Free());
}

TEST(IntelligentConcurrentQueue, ProducerWaitsForRoomAndTinyBoundsBecomeOne) {
  IntelligentConcurrentQueue<int> tiny(0);
  EXPECT_EQ(tiny.MaxCount(), 1);
  tiny.Enqueue(1);
  EXPECT_FALSE(tiny.Check());

  Task<void> producer = RunOnPool([&] { tiny.Enqueue(2); });
  // The wait is expected to run out: the single place is taken, so the producer is still blocked.
  EXPECT_FALSE(producer.WaitFor(20ms));
  int value = 0;
  ASSERT_TRUE(tiny.TryDequeue(value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(producer.WaitFor(kPatience));
  EXPECT_EQ(tiny.Count(), 1);
  ASSERT_TRUE(tiny.TryDequeue(value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(tiny.TryDequeue(value));
  EXPECT_EQ(value, 0);
}

TEST(TriggerQueue, DeliversEveryItemInOrderOffTheProducersThread) {
  TriggerQueue<int> queue;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> delivered;
  std::vector<int> errors;
  const auto producerThread = std::this_thread::get_id();
  std::atomic<bool> onProducer{false};
  queue.SetOnDequeue([&](int value) {
    if (std::this_thread::get_id() == producerThread) onProducer = true;
    // Item 3 never reaches the list, which is why the test waits for 1999 deliveries instead of
    // 2000.
    if (value == 3) throw std::runtime_error("three");
    std::lock_guard lock(mutex);
    delivered.push_back(value);
    changed.notify_all();
  });
  queue.SetOnError([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::runtime_error&) {
      std::lock_guard lock(mutex);
      errors.push_back(3);
    }
  });

  constexpr int kItems = 2000;
  for (int i = 1; i <= kItems; ++i) {
    queue.Enqueue(i);
    if (i % 100 == 0) std::this_thread::yield();
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return delivered.size() == kItems - 1; }));
  // Strictly rising values rule out both a changed order and an item delivered twice.
  for (size_t i = 1; i < delivered.size(); ++i) ASSERT_LT(delivered[i - 1], delivered[i]);
  EXPECT_EQ(errors, std::vector<int>{3});
  EXPECT_FALSE(onProducer.load());
}

TEST(TriggerQueue, DisposeDropsQueuedItems) {
  auto queue = std::make_unique<TriggerQueue<int>>();
  TaskSource<void> release;
  TaskSource<void> first;
  std::atomic<int> delivered{0};
  // The sources are captured by copy because the callback may outlive the queue. Copies share one
  // state, so the SetResult below also wakes the copy that waits here.
  queue->SetOnDequeue([&, first, release](int) {
    delivered.fetch_add(1);
    first.SetResult();
    release.GetTask().Wait();
  });
  for (int i = 0; i < 5; ++i) queue->Enqueue(i);
  // Makes sure that item 0 is being delivered before the queue is disposed; otherwise the count
  // could end at 0.
  ASSERT_TRUE(first.GetTask().WaitFor(kPatience));
  queue->Dispose();
  queue->Enqueue(9);
  // The callback is still blocked here and is released only afterwards, so the destructor must not
  // wait for it.
  queue.reset();
  release.SetResult();
  std::this_thread::sleep_for(20ms);
  // Only item 0 arrived: items 1 to 4 were dropped by Dispose, and 9 came after it.
  EXPECT_EQ(delivered.load(), 1);
}

namespace {

// Counts the pool's calls, so a test can tell a new object from a reused one and see when it was
// destroyed.
struct Pooled : IPoolObject {
  bool NewCreate() const override { return newCreate; }
  void SetNewCreate(bool value) override { newCreate = value; }
  void Create() override { ++created; }
  void Recreate() override { ++recreated; }
  void Destroy() override { ++destroyed; }
  bool newCreate = false;
  int created = 0;
  int recreated = 0;
  int destroyed = 0;
};

}  // namespace

TEST(ObjectPool, DefaultPoolKeepsNothing) {
  ObjectPool<Pooled> pool;
  auto object = pool.GetObject();
  EXPECT_TRUE(object->NewCreate());
  EXPECT_EQ(object->created, 1);
  pool.DestroyObject(object);
  EXPECT_EQ(object->destroyed, 1);
  EXPECT_EQ(pool.FreeSize(), 0);
  // The test still holds the first object, so a new one cannot share its address and the
  // comparison is sound.
  EXPECT_NE(pool.GetObject(), object);
  EXPECT_THROW(pool.DestroyObject(nullptr), ArgumentNullException);
}

TEST(ObjectPool, KeepsUpToCapacityAndHandsOutInReturnOrder) {
  ObjectPool<Pooled> pool(2);
  std::vector<std::shared_ptr<Pooled>> objects{pool.GetObject(), pool.GetObject(), pool.GetObject()};
  // With a capacity of 2, the pool keeps objects 0 and 1 and does not keep the third.
  for (auto& object : objects) pool.DestroyObject(object);
  EXPECT_EQ(pool.FreeSize(), 2);
  // Shows the next object without taking it; the GetObject that follows returns the same one.
  EXPECT_EQ(pool.PreviewGetObject(), objects[0]);

  auto again = pool.GetObject();
  EXPECT_EQ(again, objects[0]);
  EXPECT_FALSE(again->NewCreate());
  EXPECT_EQ(again->recreated, 1);
  EXPECT_EQ(pool.FreeSize(), 1);

  // Goes in behind object 1, so the order becomes 1, 0.
  pool.DestroyObject(again);
  auto all = pool.GetAllObject();
  EXPECT_EQ(all, (std::vector<std::shared_ptr<Pooled>>{objects[1], objects[0]}));
  EXPECT_EQ(pool.FreeSize(), 0);

  // With creation turned off, an empty pool gives null, so callers have to check for it.
  pool.SetAutoCreate(false);
  EXPECT_EQ(pool.GetObject(), nullptr);
  EXPECT_EQ(pool.PreviewGetObject(), nullptr);
  pool.DestroyObject(all[0]);
  pool.Dispose();
  EXPECT_EQ(pool.FreeSize(), 0);
}
