/*
 * Runs tasks, loops, timers and time measuring on real threads and checks their results, counts
 * and final states. Work on other threads reports through a Counter or a TaskSource, and the test
 * thread blocks on these with a generous limit instead of sleeping for a guessed time. Fixed
 * sleeps remain where a handler must be slow or where something must be shown not to happen.
 */
#include <corvane/core/DateTime.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/core/tasks/LoopAction.h>
#include <corvane/core/tasks/SingleTimer.h>
#include <corvane/core/tasks/TimeMeasurer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// Limit for waits that should succeed. They return as soon as their condition holds, so a large
// value costs time only in a failing test.
constexpr auto kPatience = 10s;

/// Counts events from any thread and lets the test wait for a number of them.
class Counter {
 public:
  // Notifies under the lock, so that a test that stops waiting cannot destroy the counter under it.
  void Add() {
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_changed.notify_all();
  }
  // True once at least `count` events have come, even before the call; false after kPatience. The
  // predicate runs under the lock, so early notifications and spurious wakeups do no harm.
  bool WaitFor(int count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_count >= count; });
  }
  int Value() {
    std::lock_guard lock(m_mutex);
    return m_count;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count = 0;
};

// Polls for conditions that nothing signals. The predicate is tested before the deadline, so it
// runs at least once.
template <class Predicate>
bool Eventually(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(EasyTask, RunCarriesResultsStatusAndFailures) {
  EXPECT_EQ(EasyTask::Run([] { return 42; }).Get(), 42);
  EXPECT_THROW(EasyTask::Run([] { throw std::runtime_error("work failed"); }).Get(), std::runtime_error);

  std::string seen;
  EasyTask::Run(std::string("status"), [&](const std::string& status) { seen = status; }).Get();
  EXPECT_EQ(seen, "status");
  EXPECT_TRUE(EasyTask::CompletedTask().IsCompleted());
}

TEST(EasyTask, DelayRunRunsOnceAfterTheDelayOnAnotherThread) {
  const auto caller = std::this_thread::get_id();
  TaskSource<std::thread::id> zero;
  // The lambda holds its own copy of the source; both copies complete the same task. Even a zero
  // delay must not run the action on the calling thread.
  EasyTask::DelayRun(0ms, [zero] { zero.SetResult(std::this_thread::get_id()); });
  ASSERT_TRUE(zero.GetTask().WaitFor(kPatience));
  EXPECT_NE(zero.GetTask().Get(), caller);

  // Taken before scheduling, so that it covers the whole delay. TimeSpan counts ticks of 100 ns:
  // 500,000 of them are 50 ms.
  const auto start = std::chrono::steady_clock::now();
  TaskSource<int> later;
  EasyTask::DelayRun(TimeSpan(500'000), 7, [later](int status) { later.SetResult(status); });
  ASSERT_TRUE(later.GetTask().WaitFor(kPatience));
  EXPECT_EQ(later.GetTask().Get(), 7);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(EasyTask, DelayRunDropsWhatItsActionThrows) {
  Counter ran;
  EasyTask::DelayRun(0ms, [&] {
    ran.Add();
    throw std::runtime_error("delayed failure");
  });
  EasyTask::DelayRun(1ms, [&] { ran.Add(); });
  EasyTask::DelayRun(0ms, std::function<void()>());
  EXPECT_TRUE(ran.WaitFor(2));
}

TEST(LoopAction, CountedLoopCompletesAndRerunsItsPasses) {
  auto loop = LoopAction::CreateLoopAction(3, 1ms, [](LoopAction&) {});
  loop->Run();
  EXPECT_EQ(loop->ExecutedCount(), 3);
  EXPECT_EQ(loop->RunStatus(), RunStatus::Completed);
  // Run on a completed loop does nothing, while Rerun adds three passes to the old count: 3 + 3 =
  // 6.
  loop->Run();
  EXPECT_EQ(loop->ExecutedCount(), 3);
  loop->Rerun();
  EXPECT_EQ(loop->ExecutedCount(), 6);
  EXPECT_EQ(loop->RunStatus(), RunStatus::Completed);

  int calls = 0;
  auto none = LoopAction::CreateLoopAction(0, [&](LoopAction&) { ++calls; });
  none->Run();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(none->RunStatus(), RunStatus::Completed);
}

TEST(LoopAction, EndlessLoopEndsWhenItsActionDisposesIt) {
  auto loop = LoopAction::CreateLoopAction([](LoopAction& self) {
    // The count rises after the action returns, so it reads 4 during the fifth pass, which still
    // counts and gives 5 below.
    if (self.ExecutedCount() == 4) self.Dispose();
  });
  EXPECT_EQ(loop->LoopCount(), LoopAction::kEndless);
  loop->RunAsync().Get();
  EXPECT_EQ(loop->ExecutedCount(), 5);
  EXPECT_EQ(loop->RunStatus(), RunStatus::Disposed);
  EXPECT_THROW(loop->Rerun(), ObjectDisposedException);
  try {
    loop->RerunAsync();
    FAIL();
  } catch (const ObjectDisposedException& error) {
    EXPECT_STREQ(error.what(), "无法利用已释放的资源");
  }
}

TEST(LoopAction, DisposeDuringTheLastPassStillCompletes) {
  auto loop = LoopAction::CreateLoopAction(2, [](LoopAction& self) {
    // A count of 1 means the second and last pass. No pass is left to cancel, so the run ends as
    // Completed; only the later Dispose changes the status.
    if (self.ExecutedCount() == 1) self.Dispose();
  });
  loop->Run();
  EXPECT_EQ(loop->RunStatus(), RunStatus::Completed);
  loop->Dispose();
  EXPECT_EQ(loop->RunStatus(), RunStatus::Disposed);
}

TEST(LoopAction, ActionFailureReachesTheCallerAndOnlyRerunRestarts) {
  int calls = 0;
  auto loop = LoopAction::CreateLoopAction(2, [&](LoopAction&) {
    if (++calls == 1) throw std::runtime_error("pass failed");
  });
  EXPECT_THROW(loop->Run(), std::runtime_error);
  // The throwing pass leaves the status at Running, so the plain Run below calls nothing.
  // RerunAsync then raises calls from 1 to 3, but the executed count is 2, as the failed pass was
  // not counted.
  EXPECT_EQ(loop->RunStatus(), RunStatus::Running);
  loop->Run();
  EXPECT_EQ(calls, 1);
  loop->RerunAsync().Get();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(loop->ExecutedCount(), 2);
}

TEST(LoopAction, PausedLoopHoldsUntilResumed) {
  Counter passes;
  auto loop = LoopAction::CreateLoopAction(2, [&](LoopAction& self) {
    // Pausing before passes.Add lets the test see Paused once WaitFor returns. The check for 0
    // keeps the second pass from pausing again.
    if (self.ExecutedCount() == 0) self.Pause();
    passes.Add();
  });
  Task<void> run = loop->RunAsync();
  ASSERT_TRUE(passes.WaitFor(1));
  EXPECT_EQ(loop->RunStatus(), RunStatus::Paused);
  EXPECT_FALSE(run.WaitFor(50ms));
  EXPECT_EQ(passes.Value(), 1);
  loop->Resume();
  ASSERT_TRUE(run.WaitFor(kPatience));
  EXPECT_EQ(loop->ExecutedCount(), 2);
  EXPECT_EQ(loop->RunStatus(), RunStatus::Completed);
}

TEST(LoopAction, DisposeWakesTheLoopWhereverItWaits) {
  struct Case {
    const char* name;
    bool pause;
  };
  for (const Case& c : {Case{"paused", true}, Case{"in its interval", false}}) {
    SCOPED_TRACE(c.name);
    Counter passes;
    // With 24 hours between passes, the run can end within kPatience only if Dispose interrupts
    // the wait.
    auto loop = LoopAction::CreateLoopAction(24h, [&](LoopAction& self) {
      if (c.pause) self.Pause();
      passes.Add();
    });
    Task<void> run = loop->RunAsync();
    ASSERT_TRUE(passes.WaitFor(1));
    loop->Dispose();
    ASSERT_TRUE(run.WaitFor(kPatience));
    EXPECT_EQ(loop->RunStatus(), RunStatus::Disposed);
    EXPECT_EQ(passes.Value(), 1);
  }
}

TEST(LoopAction, RunAsyncKeepsTheLoopAlive) {
  std::weak_ptr<LoopAction> weak;
  Task<void> run;
  Counter passes;
  {
    auto loop = LoopAction::CreateLoopAction(3, 1ms, [&](LoopAction&) { passes.Add(); });
    weak = loop;
    run = loop->RunAsync();
  }
  ASSERT_TRUE(run.WaitFor(kPatience));
  EXPECT_EQ(passes.Value(), 3);
  // The last reference may be released slightly after the task completes, so expiry is polled.
  EXPECT_TRUE(Eventually([&] { return weak.expired(); }));
}

TEST(SingleTimer, TicksAtOnceThenEveryPeriodAndPassesItsState) {
  Counter ticks;
  std::atomic<int> state{0};
  // Declared after the counter and the flag its handler uses, so it is destroyed before them.
  SingleTimer timer(std::string("s"), 5ms, [&](SingleTimer& self, const std::any& value) {
    if (std::any_cast<std::string>(value) == "s") state = 1;
    EXPECT_EQ(&self, &timer);
    ticks.Add();
  });
  ASSERT_TRUE(ticks.WaitFor(3));
  EXPECT_EQ(state.load(), 1);
  timer.Dispose();
  EXPECT_GE(timer.Count(), 3);
}

TEST(SingleTimer, BusyHandlerMakesTicksSkipAndNeverOverlaps) {
  std::atomic<int> inside{0};
  std::atomic<int> runs{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> miscounted{false};
  Counter finished;
  {
    SingleTimer timer(2ms, [&](SingleTimer& self) {
      if (inside.fetch_add(1) != 0) overlapped = true;
      // fetch_add returns the old value: on the first tick, 0 + 1 must equal a Count of 1. Ticks
      // skipped during the 15 ms handler must therefore stay uncounted.
      if (self.Count() != runs.fetch_add(1) + 1) miscounted = true;
      std::this_thread::sleep_for(15ms);
      inside.fetch_sub(1);
      finished.Add();
    });
    ASSERT_TRUE(finished.WaitFor(4));
  }
  EXPECT_FALSE(overlapped.load());
  EXPECT_FALSE(miscounted.load());
  EXPECT_EQ(inside.load(), 0);
}

TEST(SingleTimer, FailingHandlerKeepsTickingAndPauseStopsCounting) {
  Counter ticks;
  SingleTimer timer(1ms, [&](SingleTimer& self) {
    ticks.Add();
    // Pausing inside the third tick freezes both counts at 3, though the 30 ms sleep below would
    // fit many more ticks. Every tick throws, so reaching five also shows that failures do not
    // stop the timer.
    if (self.Count() == 3) self.SetPause(true);
    throw std::runtime_error("tick failed");
  });
  ASSERT_TRUE(ticks.WaitFor(3));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(timer.Count(), 3);
  EXPECT_EQ(ticks.Value(), 3);
  timer.SetPause(false);
  EXPECT_TRUE(ticks.WaitFor(5));
}

TEST(SingleTimer, TickCanDestroyItsOwnTimer) {
  std::unique_ptr<SingleTimer> timer;
  TaskSource<void> placed;
  TaskSource<void> destroyed;
  std::atomic<int> ticks{0};
  timer = std::make_unique<SingleTimer>(1ms, [&, placed, destroyed] {
    ticks.fetch_add(1);
    // The first tick can start before the new timer is stored in `timer`; without this wait, reset
    // could find a null pointer and destroy nothing.
    placed.GetTask().Wait();
    timer.reset();
    // Runs after the timer is gone, so the handler's captures must outlive the timer object.
    destroyed.SetResult();
  });
  placed.SetResult();
  ASSERT_TRUE(destroyed.GetTask().WaitFor(kPatience));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), 1);
}

TEST(SingleTimer, DestructorWaitsForTheRunningHandler) {
  std::atomic<bool> finished{false};
  TaskSource<void> entered;
  {
    // With a period of one hour, only the immediate first tick can enter the handler while the
    // test waits.
    SingleTimer timer(1h, [&, entered](SingleTimer& self) {
      entered.SetResult();
      std::this_thread::sleep_for(30ms);
      self.SetCount(100);  // the timer is still alive here
      finished = true;
    });
    ASSERT_TRUE(entered.GetTask().WaitFor(kPatience));
  }
  EXPECT_TRUE(finished.load());
}

TEST(TimeMeasurer, MeasuresTheAction) {
  EXPECT_LT(TimeMeasurer::Run({}), 1s);
  EXPECT_GE(TimeMeasurer::Run([] { std::this_thread::sleep_for(10ms); }), 10ms);
  EXPECT_GE(TimeMeasurer::RunAsync([] { std::this_thread::sleep_for(5ms); }).Get(), 5ms);
}
