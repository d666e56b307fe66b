#include <corvane/sockets/internal/IoLoop.h>

#include <asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <future>
#include <system_error>
#include <thread>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Task.h>

using namespace Corvane;
using namespace Corvane::detail;
using namespace std::chrono_literals;

namespace {

// Runs `block` on the loop, then checks that a second handler still runs within `limit`.
bool OtherHandlerRunsWhileOneBlocks(IoLoop& loop, std::function<void(TaskSource<void>&)> block,
                                    std::chrono::milliseconds limit) {
  TaskSource<void> release;
  TaskSource<void> blocking;
  loop.Post([block, release, blocking]() mutable {
    blocking.SetResult();
    block(release);
  });
  blocking.GetTask().Wait();
  TaskSource<void> other;
  loop.Post([other] { other.SetResult(); });
  bool ran = other.GetTask().WaitFor(limit);
  release.SetResult();
  return ran;
}

}  // namespace

TEST(IoLoop, AnnouncedWaitsBringInAThreadAtOnce) {
  IoLoops loops(1, 10s);  // a watchdog too slow to be the one that helps
  bool ran = OtherHandlerRunsWhileOneBlocks(
      loops.At(0), [](TaskSource<void>& release) { release.GetTask().Wait(); }, 2s);
  EXPECT_TRUE(ran);
}

TEST(IoLoop, TheWatchdogHelpsAStalledHandler) {
  IoLoops loops(1, 20ms);
  // The first round needs a new thread; the second finds the first round's idle and asleep.
  for (int round = 0; round < 2; ++round) {
    bool ran = OtherHandlerRunsWhileOneBlocks(
        loops.At(0),
        [](TaskSource<void>& release) {
          while (!release.GetTask().IsCompleted()) std::this_thread::yield();  // busy, announces nothing
        },
        5s);
    EXPECT_TRUE(ran) << "round " << round;
    EXPECT_GE(loops.At(0).ThreadCount(), 2u);
  }
}

TEST(IoLoop, SpareThreadsRetireWhenIdle) {
  IoLoops loops(1, 10s, 50ms);
  OtherHandlerRunsWhileOneBlocks(
      loops.At(0), [](TaskSource<void>& release) { release.GetTask().Wait(); }, 2s);
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (loops.At(0).ThreadCount() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(loops.At(0).ThreadCount(), 1u);
}

namespace {

// Leaves work after a timer's handler that blocks through `wait`, then checks that it ran on the
// handler's thread and that another timer still completes meanwhile. Timers complete on the thread
// that watched readiness, as sockets do. The second round finds an idle thread left from the
// first, asleep while nobody watches readiness unless woken.
void HandedOffWorkBlocksWithoutStallingTheLoop(IoLoop& loop,
                                               std::function<void(const std::shared_future<void>&)> wait) {
  for (int round = 0; round < 2; ++round) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id handlerThread;
    std::thread::id workThread;
    asio::steady_timer first(loop.Context(), 0ms);
    first.async_wait(loop.Bind([&](const std::error_code&) {
      handlerThread = std::this_thread::get_id();
      loop.RunAfterHandler([&, released] {
        workThread = std::this_thread::get_id();
        started.set_value();
        wait(released);
      });
    }));
    ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
    TaskSource<void> other;
    asio::steady_timer second(loop.Context(), 0ms);
    second.async_wait([other](const std::error_code&) mutable { other.SetResult(); });
    EXPECT_TRUE(other.GetTask().WaitFor(2s)) << "round " << round;
    release.set_value();
    EXPECT_EQ(workThread, handlerThread);
  }
}

}  // namespace

TEST(IoLoop, WorkAHandlerLeavesRunsOnItsThreadAndAnnouncedWaitsFreeTheLoopAtOnce) {
  IoLoops loops(1, 10s);  // a watchdog too slow to be the one that helps
  HandedOffWorkBlocksWithoutStallingTheLoop(loops.At(0), [](const std::shared_future<void>& released) {
    BlockingScope blocking;
    released.wait();
  });
}

TEST(IoLoop, WorkAHandlerLeavesMayBlockUnannouncedAndTheWatchdogFreesTheLoop) {
  IoLoops loops(1, 20ms);
  HandedOffWorkBlocksWithoutStallingTheLoop(
      loops.At(0), [](const std::shared_future<void>& released) { released.wait(); });
}
