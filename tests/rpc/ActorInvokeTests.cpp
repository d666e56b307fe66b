#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>

#include "ActorServers.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

InvokeOption Option(FeedbackType feedback, std::chrono::milliseconds timeout = InvokeOption::kDefaultTimeout,
                    std::stop_token token = {}) {
  return InvokeOption(timeout, feedback, SerializationType::FastBinary, std::move(token));
}

template <class TException, class F>
std::string FailureOf(F&& call) {
  try {
    call();
  } catch (const TException& failure) {
    return failure.what();
  }
  return "<no failure>";
}

class ActorInvoke : public ::testing::Test {
 protected:
  void SetUp() override { m_pair.Handshake(); }

  RpcActor& Client() { return *m_pair.Client.Actor; }
  RpcActor& Service() { return *m_pair.Service.Actor; }

  ServedPair m_pair;
};

TEST_F(ActorInvoke, EveryFeedbackTypeReturnsWhenItSays) {
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(Client().Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好"), "你好");

  // WaitSend returns once the request arrived, before the method ends, and gives no result.
  auto started = Clock::now();
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitSend, 800), 0);
  EXPECT_LT(Clock::now() - started, 600ms);
  // ... also for a key nobody has, whose early answer says success.
  EXPECT_NO_THROW(Client().Invoke("toolbox.none", InvokeOption::WaitSend));

  // OnlySend returns at once; the method still runs.
  Client().Invoke("toolbox.record", InvokeOption::OnlySend, "sent");
  EXPECT_TRUE(m_pair.Tools->Seen->WaitFor("sent"));

  // A typed call of a method that returns nothing gives the default.
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.record", InvokeOption::WaitInvoke, "typed"), 0);
}

TEST_F(ActorInvoke, ArgumentsAndResultsTravelInEverySerializationType) {
  for (auto type : {SerializationType::FastBinary, SerializationType::Json, SerializationType::Xml,
                    SerializationType::SystemBinary}) {
    InvokeOption option(InvokeOption::kDefaultTimeout, FeedbackType::WaitInvoke, type);
    EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", option, 2, 3), 5) << static_cast<int>(type);
    EXPECT_EQ(Client().Invoke<std::string>("toolbox.echo", option, "你好"), "你好") << static_cast<int>(type);
  }
}

TEST_F(ActorInvoke, TheServiceCallsItsClientAndAMethodCallsItsCallerBack) {
  EXPECT_EQ(Service().Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 4), 8);
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
}

TEST_F(ActorInvoke, ByReferenceArgumentsComeBackWhenTheMethodHasThem) {
  int32_t value = 3;
  std::string text = "hi";
  Client().Invoke("toolbox.scale", InvokeOption::WaitInvoke, std::ref(value), std::ref(text));
  EXPECT_EQ(value, 6);
  EXPECT_EQ(text, "hi!");

  // A method without them leaves the variables alone and still gives its result.
  int32_t a = 4;
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, std::ref(a), 1), 5);
  EXPECT_EQ(a, 4);
}

TEST_F(ActorInvoke, AMethodSeesItsCallerAndTheRequestInItsContext) {
  Client().SetID("me");
  EXPECT_EQ(Client().Invoke<std::string>("toolbox.whocalls", InvokeOption::WaitInvoke), "me@connection");
}

TEST_F(ActorInvoke, FailuresComeBackAsTheirStatusTexts) {
  const auto& wait = InvokeOption::WaitInvoke;
  EXPECT_EQ(FailureOf<RpcException>([&] { Client().Invoke("toolbox.none", wait); }),
            "未找到该公共方法，或该方法未标记为Rpc");
  EXPECT_EQ(FailureOf<RpcException>([&] { Client().Invoke("toolbox.fail", wait, "boom"); }),
            "函数执行异常，详细信息：函数内部发生异常，信息：boom");
  EXPECT_EQ(FailureOf<RpcException>([&] { Client().Invoke<int32_t>("toolbox.half", wait, 3); }),
            "发生异常，信息：只收偶数。");
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.half", wait, 4), 2);
  // Too few arguments, and an argument of the wrong type, fail while the callee reads them.
  EXPECT_EQ(
      FailureOf<RpcException>([&] { Client().Invoke("toolbox.add", wait, 1); }).rfind("发生异常，信息：", 0),
      0u);
  EXPECT_EQ(FailureOf<RpcException>([&] {
              Client().Invoke("toolbox.add", wait, "one", "two");
            }).rfind("发生异常，信息：", 0),
            0u);

  m_pair.Service.Method("toolbox.add")->SetIsEnable(false);
  EXPECT_EQ(FailureOf<RpcException>([&] { Client().Invoke("toolbox.add", wait, 1, 2); }), "方法已被禁用");
}

TEST_F(ActorInvoke, CallsThatCannotBeSentFailBeforeAnythingLeaves) {
  struct OtherOption : IInvokeOption {
    std::stop_token Token() const override { return {}; }
    void SetToken(std::stop_token) override {}
    Corvane::FeedbackType FeedbackType() const override { return Corvane::FeedbackType::WaitInvoke; }
    void SetFeedbackType(Corvane::FeedbackType) override {}
    std::chrono::milliseconds Timeout() const override { return 5s; }
    void SetTimeout(std::chrono::milliseconds) override {}
  };
  const int sent = m_pair.ToService().Pushed();
  EXPECT_THROW(Client().Invoke("toolbox.add", Option(static_cast<FeedbackType>(7)), 1, 2), ArgumentException);
  EXPECT_THROW(Client().Invoke("toolbox.add", OtherOption{}, 1, 2), ArgumentException);
  InvokeOption unknownFormat = InvokeOption::WaitInvoke;
  unknownFormat.SetSerializationType(static_cast<SerializationType>(9));
  EXPECT_EQ(FailureOf<RpcException>([&] { Client().Invoke("toolbox.add", unknownFormat, 1, 2); }),
            "未指定的序列化方式");
  EXPECT_THROW(Client().Invoke("", "toolbox.add", InvokeOption::WaitInvoke), ArgumentException);
  EXPECT_THROW(Client().Invoke("other", "", InvokeOption::WaitInvoke), ArgumentException);
  EXPECT_EQ(m_pair.ToService().Pushed(), sent);

  Client().Dispose();
  for (FeedbackType feedback : {FeedbackType::OnlySend, FeedbackType::WaitSend, FeedbackType::WaitInvoke}) {
    EXPECT_EQ(
        FailureOf<NotConnectedException>([&] { Client().Invoke("toolbox.add", Option(feedback), 1, 2); }),
        "客户端没有连接。");
  }
}

TEST_F(ActorInvoke, CallsToOtherClientsAreRefusedByAServiceThatRelaysNothing) {
  EXPECT_EQ(FailureOf<RpcException>(
                [&] { Client().Invoke<int32_t>("other", "peer.twice", InvokeOption::WaitInvoke, 1); }),
            "不允许路由该包，信息：。");
  // On the service a target is one of its connections.
  EXPECT_EQ(FailureOf<ClientNotFindException>(
                [&] { Service().Invoke<int32_t>("nobody", "peer.twice", InvokeOption::WaitInvoke, 1); }),
            "没有找到ID为nobody的客户端。");
  Service().SetID("conn-1");
  EXPECT_EQ(Service().Invoke<int32_t>("conn-1", "peer.twice", InvokeOption::WaitInvoke, 5), 10);
}

TEST_F(ActorInvoke, ACallThatOutlastsItsTimeoutThrowsAndItsLateReplyIsIgnored) {
  const auto started = Clock::now();
  EXPECT_EQ(FailureOf<TimeoutException>([&] {
              Client().Invoke<int32_t>("toolbox.sleep", Option(FeedbackType::WaitInvoke, 1000ms), 1500);
            }),
            "等待结果超时");
  EXPECT_LT(Clock::now() - started, 1400ms);
  std::this_thread::sleep_for(700ms);  // the late reply arrives meanwhile
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_F(ActorInvoke, CancellingTheTokenEndsTheCallQuietlyAndCancelsTheMethod) {
  std::stop_source stop;
  auto call = std::async(std::launch::async, [&] {
    return Client().Invoke<bool>("toolbox.awaitcancel",
                                 Option(FeedbackType::WaitInvoke, 5000ms, stop.get_token()), 300);
  });
  ASSERT_TRUE(m_pair.Tools->Seen->WaitFor("started"));
  // The method looks at its token only later; the stop must wait for it there.
  stop.request_stop();
  ASSERT_EQ(call.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(call.get());
  EXPECT_TRUE(m_pair.Tools->Seen->WaitFor("cancelled"));
}

TEST_F(ActorInvoke, AnAlreadyCancelledTokenSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  const int sent = m_pair.ToService().Pushed();
  for (FeedbackType feedback : {FeedbackType::OnlySend, FeedbackType::WaitSend, FeedbackType::WaitInvoke}) {
    EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", Option(feedback, 5000ms, stop.get_token()), 1, 2), 0);
  }
  EXPECT_EQ(m_pair.ToService().Pushed(), sent);
}

TEST_F(ActorInvoke, ClosingTheConnectionCancelsTheMethodsItRuns) {
  auto call = std::async(std::launch::async, [&] {
    try {
      Client().Invoke<bool>("toolbox.awaitcancel", InvokeOption::WaitInvoke, 0);
    } catch (const CorvaneException&) {
    }
  });
  ASSERT_TRUE(m_pair.Tools->Seen->WaitFor("started"));
  Service().Close("closed");
  // The method gives up by itself after 5 s; anything sooner is the cancellation, however slowly a
  // loaded sanitizer run schedules it.
  EXPECT_TRUE(m_pair.Tools->Seen->WaitFor("cancelled", 4s));
  m_pair.Client.Actor->Close("closed");
  call.wait();
}

TEST_F(ActorInvoke, CallsOfOnePeerRunSideBySide) {
  constexpr int kCalls = 100;
  InvokeOption slow(10s);
  std::vector<std::future<int32_t>> calls;
  const auto started = Clock::now();
  for (int i = 0; i < kCalls; ++i) {
    calls.push_back(std::async(std::launch::async,
                               [&] { return Client().Invoke<int32_t>("toolbox.sleep", slow, 1000); }));
  }
  std::this_thread::sleep_for(100ms);
  const auto quick = Clock::now();
  EXPECT_EQ(Client().Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 2), 3);
  EXPECT_LT(Clock::now() - quick, 300ms);
  for (auto& call : calls) EXPECT_EQ(call.get(), 1000);
  EXPECT_LT(Clock::now() - started, 2500ms);
}

TEST_F(ActorInvoke, TheAsyncFormsRunOnThePoolAndCarryTheirFailures) {
  Task<int32_t> sum = Client().InvokeAsync<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 20, 22);
  Task<void> failed = Client().InvokeAsync("toolbox.fail", InvokeOption::WaitInvoke, std::string("late"));
  EXPECT_EQ(sum.Get(), 42);
  EXPECT_THROW(failed.Get(), RpcException);
}

}  // namespace
}  // namespace Corvane::Testing
