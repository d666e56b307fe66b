/*
 * Checks that pool work, tasks, receive scopes and timers finish even when pieces wait for each
 * other, fail or are canceled. A TaskSource is the end that sets a result or an exception, and the
 * Task taken from it is the end that waits, awaits or rethrows. Time limits of seconds turn many
 * possible hangs into failures. The timer tests share the default service, so they leave no action
 * pending that uses their locals.
 */
#include <corvane/core/AfterReceive.h>
#include <corvane/core/TimerService.h>
#include <corvane/core/WorkerPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

TEST(WorkerPool, TasksThatWaitForFurtherPoolTasksAllFinish) {
  std::vector<Task<int>> outer;
  for (int i = 0; i < 200; ++i) {
    // Each outer piece blocks a pool thread until its inner piece has run. A pool that stopped
    // adding threads could have them all blocked, with none left for the inner work.
    outer.push_back(RunOnPool([i] { return RunOnPool([i] { return i * 2; }).Get() + 1; }));
  }
  int sum = 0;
  for (auto& task : outer) {
    ASSERT_TRUE(task.WaitFor(30s));
    sum += task.Get();
  }
  // Adds 2i + 1 for i from 0 to 199: 200 * 199 for the doubled part plus 200 ones gives 40000.
  EXPECT_EQ(sum, 200 * 199 + 200);
}

TEST(WorkerPool, FailuresFaultTheTaskAndIdleThreadsRetire) {
  WorkerPool pool(50ms);
  TaskSource<void> source;
  pool.Post([source] {
    try {
      throw std::runtime_error("work failed");
    } catch (...) {
      source.SetException(std::current_exception());
    }
  });
  Task<void> task = source.GetTask();
  EXPECT_THROW(task.Get(), std::runtime_error);
  EXPECT_TRUE(task.IsFaulted());
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Threads retire on their own after 50 ms without work, so the count is polled until a deadline.
  while (pool.ThreadCount() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(pool.ThreadCount(), 0u);
}

namespace {

// Takes both tasks by value, so the coroutine keeps its own copies while it is suspended.
Task<int> AddLater(Task<int> first, Task<int> second) {
  co_return co_await first + co_await second;
}

}  // namespace

TEST(AfterReceive, AScopeKeepsTheLastPieceAndEverythingElseRunsOnThePool) {
  const auto self = std::this_thread::get_id();
  auto threadOf = [](std::promise<std::thread::id>& ran) {
    // Holds the promise by reference, so the promises are declared outside the scopes that may
    // still run these pieces.
    return [&ran] { ran.set_value(std::this_thread::get_id()); };
  };
  std::promise<std::thread::id> outside, first, second, left;
  AfterReceive::Post(threadOf(outside));
  {
    AfterReceive::Scope scope;
    AfterReceive::Post(threadOf(first));
    // Takes the place of the first piece, which moves to the pool. The scope holds only the newest
    // one.
    AfterReceive::Post(threadOf(second));
    // The earlier piece did not wait for the scope to end.
    ASSERT_EQ(first.get_future().wait_for(5s), std::future_status::ready);
    ASSERT_TRUE(scope.HasWork());
    std::function<void()> kept = scope.Take();
    EXPECT_FALSE(scope.HasWork());
    // After Take the caller owns the piece and has to run it, which is why it runs on this thread.
    kept();
    {
      AfterReceive::Scope inner;
      AfterReceive::Post(threadOf(left));  // never taken: the pool runs it when the scope ends
    }
  }
  EXPECT_NE(outside.get_future().get(), self);
  EXPECT_EQ(second.get_future().get(), self);
  auto leftRan = left.get_future();
  ASSERT_EQ(leftRan.wait_for(5s), std::future_status::ready);
  EXPECT_NE(leftRan.get(), self);
}

TEST(Task, CoroutinesAwaitTasksAndCarryFailures) {
  TaskSource<int> a;
  TaskSource<int> b;
  Task<int> sum = AddLater(a.GetTask(), b.GetTask());
  EXPECT_FALSE(sum.IsCompleted());
  a.SetResult(2);
  RunOnPool([b] { b.SetResult(3); });
  EXPECT_EQ(sum.Get(), 5);

  TaskSource<int> failing;
  Task<int> failed = AddLater(failing.GetTask(), Task<int>::FromResult(1));
  failing.SetException(std::make_exception_ptr(std::logic_error("no")));
  EXPECT_THROW(failed.Get(), std::logic_error);
  // The first outcome stays: the source already failed, so a later result is refused.
  EXPECT_FALSE(failing.SetResult(4));
}

TEST(TimerService, RunsActionsInDueOrderAndCancelsPendingOnes) {
  TimerService& timers = TimerService::Default();
  std::mutex mutex;
  std::vector<int> order;
  TaskSource<void> done;
  auto record = [&](int value) {
    std::lock_guard lock(mutex);
    order.push_back(value);
    if (order.size() == 2) done.SetResult();
  };
  // The actions are scheduled in the order 60, 30 and 10 ms, so {1, 2} can only come from sorting
  // by due time.
  timers.Schedule(60ms, [&] { record(2); });
  auto cancelled = timers.Schedule(30ms, [&] { record(99); });
  timers.Schedule(10ms, [&] { record(1); });
  EXPECT_TRUE(timers.Cancel(cancelled));
  ASSERT_TRUE(done.GetTask().WaitFor(5s));
  // Leaves time for an unwanted third entry to show up before the list is compared.
  std::this_thread::sleep_for(50ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(timers.Cancel(cancelled));
}

TEST(TimerService, CancellingTheActionTheClockWaitsForKeepsTheClockRunning) {
  TimerService& timers = TimerService::Default();
  for (int i = 0; i < 20; ++i) {
    auto far = timers.Schedule(1h, [] {});
    std::this_thread::sleep_for(1ms);  // lets the clock start waiting for it
    EXPECT_TRUE(timers.Cancel(far));
  }
  TaskSource<void> ran;
  // Canceling the awaited action 20 times must not stall the clock, so this short one still has to
  // run.
  timers.Schedule(1ms, [ran] { ran.SetResult(); });
  EXPECT_TRUE(ran.GetTask().WaitFor(5s));
}
