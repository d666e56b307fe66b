/*
 * Checks the waiters that match replies to requests by sign, first through their pool, then alone,
 * and finally the sleep that a stop token can end. A pool test registers a request, which receives
 * a sign, delivers a reply to that sign with SetRun, reads the outcome from Wait, and hands the
 * waiter back through Destroy or a guard. Literal signs such as 1 and 2 follow from the order of
 * registrations in that test's own pool, so adding a registration shifts the later ones. Waits
 * that must be woken use kLong, and waits that must run out use short times.
 */
#include <corvane/core/waits/SleepUnlessStopped.h>
#include <corvane/core/waits/WaitHandlePool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// Long enough that a wait which is not woken fails the test instead of passing by luck.
constexpr auto kLong = 30s;

struct Request : WaitResult {
  std::string Method;
};

struct Reply : WaitResult {
  int32_t Value = 0;
};

// Leaves the sign unset, because GetWaitData writes one into the request unless its second
// argument is false.
std::shared_ptr<Request> NewRequest(std::string method = "add") {
  auto request = std::make_shared<Request>();
  request->Method = std::move(method);
  return request;
}

// Plays the peer's answer. The sign selects the waiter, so it must equal the one the pool gave to
// the request.
std::shared_ptr<Reply> NewReply(int64_t sign, int32_t value = 0) {
  auto reply = std::make_shared<Reply>();
  reply->SetSign(sign);
  reply->Value = value;
  return reply;
}

// The record of the socket layer's waiting client is a plain two-field value.
struct Received {
  // Reset is expected to bring this default back, so WorksAloneWithAPlainValue depends on the
  // zero.
  int32_t Length = 0;
  std::string Text;
};

}  // namespace

TEST(WaitHandlePool, SignsCountUpAndDownIndependently) {
  WaitHandlePool pool;
  std::vector<int64_t> signs;
  for (int i = 0; i < 3; ++i) signs.push_back(pool.GetWaitData(NewRequest())->WaitResult()->Sign());
  // Reverse signs have their own counter: after three forward requests the first reverse sign is
  // still -1, not -4.
  for (int i = 0; i < 2; ++i) signs.push_back(pool.GetReverseWaitData(NewRequest())->WaitResult()->Sign());
  EXPECT_EQ(signs, (std::vector<int64_t>{1, 2, 3, -1, -2}));

  auto own = NewRequest();
  own->SetSign(77);
  // With false the pool registers the request under the sign it brought, so SetRun(77) finds it.
  pool.GetWaitData(own, false);
  EXPECT_EQ(own->Sign(), 77);
  EXPECT_TRUE(pool.SetRun(77));
}

TEST(WaitHandlePool, AnswerThatOvertakesTheWaitIsKept) {
  WaitHandlePool pool;
  WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
  // Nobody waits yet, so the waiter has to store the wake-up. If it were lost, the next Wait would
  // run its full 30 s and end as Overtime.
  EXPECT_TRUE(pool.SetRun(NewReply(1, 42)));
  EXPECT_EQ(wait->Wait(kLong), WaitDataStatus::SetRunning);
  ASSERT_NE(wait->WaitResultAs<Reply>(), nullptr);
  EXPECT_EQ(wait->WaitResultAs<Reply>()->Value, 42);
  EXPECT_EQ(wait->WaitResultAs<Request>(), nullptr);  // the peer chose another type
  // One wake-up releases one wait.
  EXPECT_EQ(wait->Wait(1ms), WaitDataStatus::Overtime);
}

TEST(WaitHandlePool, WakesAWaiterOnAnotherThread) {
  WaitHandlePool pool;
  WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
  auto waiting = std::async(std::launch::async, [&] { return wait->Wait(kLong); });
  // Nothing ensures that the other thread is already inside Wait when the reply comes. Both orders
  // must end in SetRunning.
  std::thread([&] { pool.SetRun(NewReply(1, 5)); }).join();
  EXPECT_EQ(waiting.get(), WaitDataStatus::SetRunning);
  EXPECT_EQ(wait->WaitResultAs<Reply>()->Value, 5);
}

TEST(WaitHandlePool, TimesOutAsOvertime) {
  WaitHandlePool pool;
  WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
  EXPECT_EQ(wait->Wait(20ms), WaitDataStatus::Overtime);
  EXPECT_EQ(wait->Status(), WaitDataStatus::Overtime);
  // A negative time counts as already run out, not as a wait without limit.
  EXPECT_EQ(wait->Wait(-5ms), WaitDataStatus::Overtime);
}

TEST(WaitHandlePool, SetRunBySignKeepsTheRequest) {
  WaitHandlePool pool;
  auto request = NewRequest("ping");
  WaitDataGuard wait(pool, pool.GetWaitData(request));
  // SetRun with a sign alone wakes the waiter without replacing its result, so the request is
  // still there to read.
  EXPECT_TRUE(pool.SetRun(request->Sign()));
  EXPECT_EQ(wait->Wait(kLong), WaitDataStatus::SetRunning);
  EXPECT_EQ(wait->WaitResultAs<Request>()->Method, "ping");
  // The entry outlives the first answer, since it stays until Destroy. A lookup by the reply's own
  // 999 would find no waiter and return false.
  EXPECT_TRUE(pool.SetRun(request->Sign(), NewReply(999, 3)));  // the sign given apart wins
  EXPECT_EQ(wait->WaitResultAs<Reply>()->Value, 3);
}

TEST(WaitHandlePool, DropsStrayAndLateAnswers) {
  WaitHandlePool pool;
  EXPECT_FALSE(pool.SetRun(NewReply(5)));
  EXPECT_FALSE(pool.SetRun(nullptr));
  auto waitData = pool.GetWaitData(NewRequest());
  // Destroy takes sign 1 out of the pool, so both forms of SetRun report afterwards that nobody
  // took the answer.
  pool.Destroy(waitData);
  EXPECT_FALSE(pool.SetRun(NewReply(1)));
  EXPECT_FALSE(pool.SetRun(1));
}

TEST(WaitHandlePool, CancelAllWakesEveryWaiterAndKeepsThemRegistered) {
  WaitHandlePool pool;
  auto first = pool.GetWaitData(NewRequest());
  auto second = pool.GetWaitData(NewRequest());
  auto waitFirst = std::async(std::launch::async, [&] { return first->Wait(kLong); });
  auto waitSecond = std::async(std::launch::async, [&] { return second->Wait(kLong); });
  // This may run before either thread has entered Wait, so the canceled state has to last until
  // the wait looks at it.
  pool.CancelAll();
  EXPECT_EQ(waitFirst.get(), WaitDataStatus::Canceled);
  EXPECT_EQ(waitSecond.get(), WaitDataStatus::Canceled);
  // A canceled waiter keeps its entry, so its sign is still found. Only the Destroy calls below
  // make SetRun(1) return false.
  EXPECT_TRUE(pool.SetRun(1));
  EXPECT_TRUE(pool.SetRun(2));
  pool.Destroy(first);
  pool.Destroy(second);
  EXPECT_FALSE(pool.SetRun(1));
}

TEST(WaitHandlePool, CancelLeavesAnAnsweredWaiterAnswered) {
  WaitHandlePool pool;
  WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
  pool.SetRun(NewReply(1, 8));
  // The first outcome stands: neither cancel may turn SetRunning into Canceled or take the reply
  // with value 8 away.
  pool.CancelAll();
  wait->Cancel();
  EXPECT_EQ(wait->Wait(kLong), WaitDataStatus::SetRunning);
  EXPECT_EQ(wait->WaitResultAs<Reply>()->Value, 8);
}

TEST(WaitHandlePool, DestroyRecyclesTheWaiter) {
  WaitHandlePool pool;
  auto first = pool.GetWaitData(NewRequest());
  // This wake-up is deliberately left unused, so that Destroy has a status, a result and a pending
  // wake-up to clear.
  pool.SetRun(NewReply(1));
  pool.Destroy(first);
  EXPECT_EQ(first->Status(), WaitDataStatus::Default);
  EXPECT_EQ(first->WaitResult(), nullptr);

  auto request = NewRequest("next");
  auto again = pool.GetWaitData(request);
  EXPECT_EQ(again, first);
  // The object is reused but the sign moves on from 1 to 2, so a late answer to the first request
  // cannot find the second one.
  EXPECT_EQ(request->Sign(), 2);
  EXPECT_EQ(again->Status(), WaitDataStatus::Default);
  EXPECT_EQ(again->WaitResult(), request);
  // The answer to the first request was picked up by nobody; its wake-up is gone too.
  EXPECT_EQ(again->Wait(1ms), WaitDataStatus::Overtime);
}

TEST(WaitHandlePool, GuardDestroysOnEveryExit) {
  WaitHandlePool pool;
  try {
    WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
    // Leaves the block without an explicit Destroy. The guard's destructor has to remove sign 1
    // while the exception unwinds.
    throw std::runtime_error("send failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(pool.SetRun(1));
  WaitDataGuard moved = [&] {
    WaitDataGuard inner(pool, pool.GetWaitData(NewRequest()));
    // The emptied inner guard is destroyed as the lambda returns and must not release the waiter,
    // or SetRun(2) below would return false.
    return WaitDataGuard(std::move(inner));
  }();
  EXPECT_TRUE(pool.SetRun(2));
}

// Destroy removes the entry of the sign the waiter was registered under, and only its own.
TEST(WaitHandlePool, DestroyRemovesOnlyItsOwnEntry) {
  WaitHandlePool pool;
  auto signed5 = NewRequest();
  signed5->SetSign(5);
  auto holder = pool.GetWaitData(signed5, false);
  auto duplicate = NewRequest();
  duplicate->SetSign(5);
  // Sign 5 is already taken, so this waiter is handed out without an entry. Destroying it must
  // leave the holder's entry under 5 in place.
  auto unregistered = pool.GetWaitData(duplicate, false);
  EXPECT_NE(unregistered, holder);
  pool.Destroy(unregistered);
  EXPECT_TRUE(pool.SetRun(NewReply(5, 1)));
  EXPECT_EQ(holder->Wait(kLong), WaitDataStatus::SetRunning);

  // An answer with another sign, or none, still lets its waiter go back.
  auto request = NewRequest();
  auto waitData = pool.GetWaitData(request);
  // Set goes straight to the waiter, so its result now carries 12345 rather than the registered
  // sign. Destroy must not take the sign from the result, or the real entry would stay behind.
  waitData->Set(NewReply(12345));
  pool.Destroy(waitData);
  EXPECT_FALSE(pool.SetRun(request->Sign()));
  auto cleared = pool.GetWaitData(NewRequest());
  EXPECT_EQ(cleared, waitData);
  // With a null result there is no sign to read at all, yet the waiter must still return to the
  // pool, as the same pointer coming back shows.
  cleared->SetResult(nullptr);
  pool.Destroy(cleared);
  EXPECT_EQ(pool.GetWaitData(NewRequest()), cleared);
}

TEST(WaitHandlePool, WaitersKeepTheModeTheyWereCreatedWith) {
  WaitHandlePool pool;
  auto eventWaiter = pool.GetWaitData(NewRequest());
  pool.Destroy(eventWaiter);
  // The switch affects waiters created from now on. The recycled one stays in event mode, and the
  // second request gets a new one because the pool has no other spare.
  pool.SetDelayModel(true);
  auto reused = pool.GetWaitData(NewRequest());
  auto fresh = pool.GetWaitData(NewRequest());
  EXPECT_EQ(reused, eventWaiter);
  EXPECT_FALSE(reused->DelayModel());
  EXPECT_TRUE(fresh->DelayModel());
}

TEST(WaitHandlePool, StopTokenCancelsThePendingRequest) {
  WaitHandlePool pool;
  std::stop_source source;
  WaitDataGuard wait(pool, pool.GetWaitData(NewRequest()));
  wait->SetCancellationToken(source.get_token());
  auto waiting = std::async(std::launch::async, [&] { return wait->Wait(kLong); });
  source.request_stop();
  EXPECT_EQ(waiting.get(), WaitDataStatus::Canceled);

  std::stop_source stopped;
  stopped.request_stop();
  WaitDataGuard late(pool, pool.GetWaitData(NewRequest()));
  // The token is already stopped when it is attached, so no later stop will come. Attaching it has
  // to be enough to end the wait.
  late->SetCancellationToken(stopped.get_token());
  EXPECT_EQ(late->Wait(kLong), WaitDataStatus::Canceled);
}

// A token that fires after its request ended must not cancel the next user of the waiter.
TEST(WaitHandlePool, StopTokenRegistrationEndsWithItsRequest) {
  WaitHandlePool pool;
  std::stop_source firstCall;
  auto waitData = pool.GetWaitData(NewRequest());
  waitData->SetCancellationToken(firstCall.get_token());
  pool.Destroy(waitData);

  auto reused = pool.GetWaitData(NewRequest());
  ASSERT_EQ(reused, waitData);
  // Destroy must have ended the first registration. Otherwise this stop would reach the same
  // object and cancel the second request.
  firstCall.request_stop();
  EXPECT_EQ(reused->Status(), WaitDataStatus::Default);

  std::stop_source replaced;
  std::stop_source current;
  reused->SetCancellationToken(replaced.get_token());
  // A waiter follows one token at a time: attaching the second ends the first, so only a stop of
  // current counts.
  reused->SetCancellationToken(current.get_token());
  replaced.request_stop();
  EXPECT_EQ(reused->Status(), WaitDataStatus::Default);
  current.request_stop();
  EXPECT_EQ(reused->Status(), WaitDataStatus::Canceled);
  pool.Destroy(reused);
}

TEST(WaitHandlePool, DisposeWakesWaitersWithDisposed) {
  WaitHandlePool pool;
  auto registered = pool.GetWaitData(NewRequest());
  auto waiting = std::async(std::launch::async, [&] { return registered->Wait(kLong); });
  pool.Dispose();
  EXPECT_EQ(waiting.get(), WaitDataStatus::Disposed);
  EXPECT_EQ(registered->Status(), WaitDataStatus::Disposed);
  EXPECT_EQ(registered->WaitResult(), nullptr);
  pool.Destroy(registered);  // left alone
  // Disposing twice must be harmless.
  pool.Dispose();

  // A disposed pool still returns a waiter rather than null, but one already disposed, so a
  // caller's Wait ends at once instead of hanging.
  auto afterwards = pool.GetWaitData(NewRequest());
  EXPECT_EQ(afterwards->Wait(kLong), WaitDataStatus::Disposed);
  EXPECT_FALSE(pool.SetRun(NewReply(2)));
}

TEST(WaitHandlePool, DestroyedPoolWakesWaitersThatOutliveIt) {
  // Held outside the block, this pointer keeps the waiter alive after its pool. The pool's
  // destructor has to dispose it, or the wait would last 30 s.
  std::shared_ptr<PooledWaitData> waitData;
  {
    WaitHandlePool pool;
    waitData = pool.GetWaitData(NewRequest());
  }
  EXPECT_EQ(waitData->Wait(kLong), WaitDataStatus::Disposed);
}

// Replies for requests that already gave up race the next requests on the same waiters; no request
// may ever see an answer that is not its own.
TEST(WaitHandlePool, LateAnswersNeverReachTheNextRequest) {
  WaitHandlePool pool;
  std::atomic<bool> done{false};
  std::atomic<int64_t> highestSign{0};
  std::thread stray([&] {
    while (!done.load()) {
      // Answers up to the four newest signs. With a highest sign of 10 it tries 10, 9, 8 and 7,
      // and stops at 6 because 6 > 6 is false. The limit is read again at each step, so the loop
      // ends sooner when new requests arrive.
      for (int64_t sign = highestSign.load(); sign > 0 && sign > highestSign.load() - 4; --sign) {
        // The value repeats the sign, which lets a caller recognise its own answer. Signs reach at
        // most 3 * 2000 = 6000, so the cast loses nothing.
        pool.SetRun(NewReply(sign, static_cast<int32_t>(sign)));
      }
    }
  });
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        auto request = NewRequest();
        WaitDataGuard wait(pool, pool.GetWaitData(request));
        // This only steers the stray replies, so it need not be exact when callers race here.
        highestSign.store(std::max(highestSign.load(), request->Sign()));
        // Either outcome is fine. With no time to wait, many requests give up and recycle their
        // waiter while replies are still on the way, which is the race wanted here.
        if (wait->Wait(0ms) == WaitDataStatus::SetRunning) {
          auto reply = wait->WaitResultAs<Reply>();
          if (!reply || reply->Value != request->Sign()) ++wrong;
        }
      }
    });
  }
  for (auto& caller : callers) caller.join();
  // Set after the callers have finished, so stray replies keep coming for the whole run. The
  // thread must be joined before the pool it uses goes away.
  done = true;
  stray.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(WaitData, WorksAloneWithAPlainValue) {
  WaitData<Received> waitData;
  auto waiting = std::async(std::launch::async, [&] { return waitData.Wait(kLong); });
  std::thread([&] { waitData.Set(Received{3, "abc"}); }).join();
  EXPECT_EQ(waiting.get(), WaitDataStatus::SetRunning);
  EXPECT_EQ(waitData.WaitResult().Text, "abc");

  EXPECT_TRUE(waitData.Reset());
  EXPECT_EQ(waitData.Status(), WaitDataStatus::Default);
  EXPECT_EQ(waitData.WaitResult().Length, 0);
  // SetResult stores the value but neither changes the status nor wakes anyone, so the wait below
  // runs out.
  waitData.SetResult(Received{1, "x"});
  EXPECT_EQ(waitData.Status(), WaitDataStatus::Default);
  EXPECT_EQ(waitData.Wait(1ms), WaitDataStatus::Overtime);

  // Disposal is final: Set and Reset refuse, and Cancel changes nothing. Unlike a wake-up, it is
  // not used up by one wait, so both waits return Disposed.
  waitData.Dispose();
  EXPECT_FALSE(waitData.Set(Received{}));
  EXPECT_FALSE(waitData.Reset());
  waitData.Cancel();
  EXPECT_EQ(waitData.Wait(kLong), WaitDataStatus::Disposed);
  EXPECT_EQ(waitData.Wait(kLong), WaitDataStatus::Disposed);
}

TEST(WaitData, DelayModeLooksAtTheStatusEveryPeriod) {
  WaitData<int> waitData;
  waitData.SetDelayModel(true);
  waitData.Set(1);
  // In this mode a wait does not consume the answer: the next one finds SetRunning again without
  // another Set.
  EXPECT_EQ(waitData.Wait(50ms), WaitDataStatus::SetRunning);
  // 1.9 ms count as 1 ms, which is looked at once; zero is not looked at.
  EXPECT_EQ(waitData.Wait(std::chrono::duration<double, std::milli>(1.9)), WaitDataStatus::SetRunning);
  EXPECT_EQ(waitData.Wait(std::chrono::duration<double, std::milli>(0.9)), WaitDataStatus::Overtime);
  waitData.Reset();
  EXPECT_EQ(waitData.Wait(20ms), WaitDataStatus::Overtime);

  waitData.Reset();
  auto task = waitData.WaitAsync(kLong);
  // The task is already running, so it has to notice a status that changes after its start.
  waitData.Set(2);
  EXPECT_EQ(task.Get(), WaitDataStatus::SetRunning);
}

TEST(WaitData, WaitAsyncInEventModeCompletesOnTheCaller) {
  WaitData<int> waitData;
  // Must come before WaitAsync, which in event mode waits on the calling thread and would
  // otherwise block here for up to 30 s.
  waitData.Set(4);
  auto task = waitData.WaitAsync(kLong);
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_EQ(task.Get(), WaitDataStatus::SetRunning);
}

TEST(WaitData, DelayModeTaskNeverAnswersForTheNextUserOfItsWaiter) {
  WaitHandlePool pool;
  pool.SetDelayModel(true);
  auto first = pool.GetWaitData(NewRequest());
  auto abandoned = first->WaitAsync(kLong);
  // Ends the first task's wait. The task must keep Canceled even though the same object soon
  // serves the second request and is answered.
  pool.Destroy(first);

  auto second = pool.GetWaitData(NewRequest());
  ASSERT_EQ(second, first);  // recycled
  auto current = second->WaitAsync(kLong);
  ASSERT_TRUE(pool.SetRun(NewReply(2)));
  EXPECT_EQ(abandoned.Get(), WaitDataStatus::Canceled);
  EXPECT_EQ(current.Get(), WaitDataStatus::SetRunning);
  pool.Destroy(second);
}

TEST(WaitData, DelayModeTaskEndsWhenItsWaiterGoes) {
  auto disposed = std::make_unique<WaitData<int>>();
  disposed->SetDelayModel(true);
  auto disposedTask = disposed->WaitAsync(kLong);
  disposed->Dispose();
  EXPECT_EQ(disposedTask.Get(), WaitDataStatus::Disposed);

  auto destroyed = std::make_unique<WaitData<int>>();
  destroyed->SetDelayModel(true);
  auto destroyedTask = destroyed->WaitAsync(kLong);
  // Frees the waiter while its task is still pending, so the task has to end as Disposed without
  // relying on the object.
  destroyed.reset();
  EXPECT_EQ(destroyedTask.Get(), WaitDataStatus::Disposed);
}

TEST(ValueWaitResult, IsAPlainValueRecord) {
  WaitData<ValueWaitResult> waitData;
  waitData.Set(ValueWaitResult("完成", 7, 1));
  ASSERT_EQ(waitData.Wait(kLong), WaitDataStatus::SetRunning);
  ValueWaitResult answer = waitData.WaitResult();
  EXPECT_EQ(answer, ValueWaitResult("完成", 7, 1));
  const IWaitResult& record = answer;
  EXPECT_EQ(record.Message(), "完成");
  EXPECT_EQ(record.Sign(), 7);
  EXPECT_EQ(record.Status(), 1);
  // Changes only the copy. The stored record keeps sign 7, so the two no longer compare equal.
  answer.SetSign(8);
  EXPECT_NE(answer, waitData.WaitResult());
  EXPECT_EQ(ValueWaitResult().Message(), std::nullopt);
}

TEST(SleepUnlessStopped, SleepsItsTimeOrEndsAtAStop) {
  // A default token has no stop state and can never be stopped, so this sleep runs its full time
  // and returns true.
  EXPECT_TRUE(SleepUnlessStopped(std::stop_token{}, 1ms));
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(SleepUnlessStopped(stopped.get_token(), kLong));
}

// A stop that lands as the sleep begins to wait is a stop, never a sleep that ran out.
TEST(SleepUnlessStopped, AStopRacingTheStartOfTheWaitIsReported) {
  constexpr int kRounds = 1000;
  int reportedAsSlept = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::stop_source stop;
    std::atomic<bool> sleeping{false};
    auto sleeper = std::async(std::launch::async, [&] {
      // Raised just before the sleep begins, so that the stop lands near the start of the wait.
      // The window is narrow, hence the many rounds.
      sleeping = true;
      return SleepUnlessStopped(stop.get_token(), kLong);
    });
    while (!sleeping) std::this_thread::yield();
    stop.request_stop();
    if (sleeper.get()) ++reportedAsSlept;
  }
  EXPECT_EQ(reportedAsSlept, 0);
}
