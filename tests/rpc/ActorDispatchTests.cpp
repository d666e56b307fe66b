#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/NotConnectedException.h>

#include "ActorServers.h"
#include "CapturedActor.h"
#include "WireBytes.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Wire;
using U = CorvaneRpcUtility;

TEST(ActorWire, AnInvokeLeavesAsItsWorkedBytesAndAHandWrittenReplyIsRead) {
  CapturedActor client(false);
  client.Actor->SetID("1");
  InvokeOption json(InvokeOption::kDefaultTimeout, FeedbackType::WaitInvoke, SerializationType::Json);
  auto call = std::async(std::launch::async,
                         [&] { return client.Actor->Invoke<int32_t>("playerstate.getplayertype", json); });
  const std::string key = "playerstate.getplayertype";
  const Bytes expected =
      Join({Bytes{0x38, 0xFF}, Bytes{0x00}, Bytes{0x01, 0x00, 0x00, 0x00, 0x31}, I32(-1), I32(-1), I64(1),
            Bytes{0x00}, Bytes{0x01}, Bytes{0x02}, Bytes{0x00}, Str(key), Bytes{0x00}, Bytes{0x00}});
  std::optional<Bytes> request = client.Next();
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, expected);

  // Replies that do not fit the request are dropped: another response number with its sign, and
  // a routed reply to a direct request.
  client.Feed(InvokeReply(1, false, std::nullopt, "1", U::P_1002_Ping_Response));
  client.Feed(InvokeReply(1, true, "someone", "1"));
  client.Feed(InvokeReply(1, false, std::nullopt, "1"));
  EXPECT_EQ(call.get(), 7);
}

TEST(ActorWire, ARoutedRequestTakesOnlyTheReplyOfTheClientItWasSentTo) {
  CapturedActor client(false);
  client.Actor->SetID("a");
  InvokeOption json(InvokeOption::kDefaultTimeout, FeedbackType::WaitInvoke, SerializationType::Json);
  auto call =
      std::async(std::launch::async, [&] { return client.Actor->Invoke<int32_t>("b", "peer.twice", json); });
  ASSERT_TRUE(client.Next());
  const int64_t sign = -1;  // routed requests count down
  client.Feed(InvokeReply(sign, true, "c", "a"));
  client.Feed(InvokeReply(sign, false, std::nullopt, "a"));
  ASSERT_EQ(call.wait_for(100ms), std::future_status::timeout);
  client.Feed(InvokeReply(sign, true, "b", "a"));
  EXPECT_EQ(call.get(), 7);
}

TEST(ActorWire, MalformedMessagesAreLoggedAndDroppedAndTheActorGoesOn) {
  CapturedActor client(false);
  std::vector<int16_t> received;
  RpcActorCallbacks callbacks = client.Actor->Callbacks();
  callbacks.OnReceived = [&](RpcActor&, const MessageBody& message) {
    received.push_back(message.Protocol());
    if (message.Protocol() == 7) throw std::runtime_error("boom");
  };
  client.Actor->SetCallbacks(callbacks);

  client.Feed(Bytes{0x01});  // no protocol number
  client.Feed(
      Join({Bytes{0x38, 0xFF}, Bytes{0x00}, I32(100), Raw("ab")}));  // a string longer than the message
  client.Feed(Join({Bytes{0xFE, 0xFF}}));                            // a ping without its record
  client.Feed(Bytes{0x07, 0x00});
  client.Feed(Join({Bytes{0xA8, 0xFD}, Raw("cache")}));  // -600 belongs to the remote cache
  client.Feed(Join({Bytes{0x0C, 0xFE}, Bytes{0x00}}));   // a pull request cut short
  EXPECT_FALSE(client.Next(50ms));                       // none of these is answered

  const auto lines = client.Log->Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].second, "消息的长度不足2字节，缺少协议号。");
  EXPECT_EQ(lines[1].second.rfind("在protocol=-200中发生错误。信息:消息数据不完整或格式错误", 0), 0u);
  EXPECT_EQ(lines[2].second.rfind("在protocol=-2中发生错误。信息:", 0), 0u);
  EXPECT_EQ(lines[3], (std::pair<LogType, std::string>{LogType::Error, "在protocol=7中发生错误。信息:boom"}));
  EXPECT_EQ(lines[4].second.rfind("在protocol=-500中发生错误。信息:", 0), 0u);
  EXPECT_EQ(received, (std::vector<int16_t>{7, U::P_600_RemoteCache_Request}));

  // A well-formed ping is still answered.
  client.Feed(Join({Bytes{0xFE, 0xFF}, Bytes{0x00}, NullStr(), NullStr(), NullStr(), I64(5), Bytes{0x00}}));
  std::optional<Bytes> answer = client.Next();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer,
            Join({Bytes{0x16, 0xFC}, Bytes{0x00}, NullStr(), NullStr(), NullStr(), I64(5), Bytes{0x01}}));
}

// A request for toolbox.awaitcancel(0) with JSON arguments, and the cancel record of a call.
Bytes AwaitCancelRequest(int64_t sign, bool route, const std::optional<std::string>& source) {
  return Join({Bytes{0x38, 0xFF}, Bool(route), OptStr(source), OptStr("me"), NullStr(), I64(sign), Bytes{0},
               Bytes{1}, Bytes{2}, Bytes{0}, Str("toolbox.awaitcancel"), Bytes{0}, Bytes{1}, Bytes{1}, I32(1),
               Raw("0")});
}
Bytes CancelRecord(int64_t sign, bool route, const std::optional<std::string>& source) {
  return Join({Bytes{0x34, 0xFF}, Bool(route), OptStr(source), OptStr("me"), I64(sign)});
}

TEST(ActorCallContexts, ACancelReachesOnlyTheCallOfItsOwnCaller) {
  CapturedActor callee(false);
  auto tools = std::make_shared<Toolbox>();
  auto store = NewStore();
  auto parser = std::make_shared<TestParser>();
  store->AddRpcParser("TestParser", parser);
  RegisterServer<Toolbox>(*store, tools);
  callee.Actor->SetRpcStore(store);
  RpcActorCallbacks callbacks = callee.Actor->Callbacks();
  callbacks.GetInvokeMethod = [parser](const std::string& key) {
    return parser->Actions.GetMethodInstance(key);
  };
  callee.Actor->SetCallbacks(callbacks);

  // The same sign from the direct peer and from a relayed client are two calls.
  callee.Feed(AwaitCancelRequest(5, true, "x"));
  callee.Feed(AwaitCancelRequest(5, false, std::nullopt));
  auto answered = [&] {
    std::optional<Bytes> reply = callee.Next(300ms);
    return reply ? std::optional(ReadRecord<CorvaneRpcPackage>(MessageBody::Parse(*reply).Payload()))
                 : std::nullopt;
  };
  callee.Feed(CancelRecord(5, true, "y"));
  EXPECT_FALSE(answered());

  callee.Feed(CancelRecord(5, true, "x"));
  std::optional<CorvaneRpcPackage> relayed = answered();
  ASSERT_TRUE(relayed);
  EXPECT_TRUE(relayed->Route());
  EXPECT_EQ(relayed->ReturnParameterBytes(), Raw("true"));
  EXPECT_FALSE(answered());

  callee.Feed(CancelRecord(5, false, std::nullopt));
  std::optional<CorvaneRpcPackage> direct = answered();
  ASSERT_TRUE(direct);
  EXPECT_FALSE(direct->Route());
  EXPECT_EQ(direct->ReturnParameterBytes(), Raw("true"));
}

TEST(ActorGate, APeerWithoutTheTokenGetsNothing) {
  ServedPair pair;
  pair.Service.Actor->SetID("conn-1");
  bool received = false;
  ActorPair::Update(pair.Service, [&](RpcActorCallbacks& callbacks) {
    callbacks.OnReceived = [&](RpcActor&, const MessageBody&) { received = true; };
  });
  EXPECT_THROW(pair.Client.Actor->Handshake("guess", "chosen"), TokenVerifyException);
  const int answers = pair.ToClient().Pushed();

  RpcActor& client = *pair.Client.Actor;
  auto call = std::async(std::launch::async, [&] {
    EXPECT_THROW(client.Invoke<int32_t>("toolbox.add", InvokeOption(1000ms), 1, 2), TimeoutException);
  });
  client.Invoke("toolbox.record", InvokeOption::OnlySend, "sneaked");
  EXPECT_FALSE(client.Ping(300ms));
  EXPECT_FALSE(client.Ping(std::string("conn-1"), 300ms));
  EXPECT_THROW(client.ResetID("chosen", 300ms), TimeoutException);
  client.Send(5, Raw("user data"));
  call.wait();

  EXPECT_EQ(pair.ToClient().Pushed(), answers);
  EXPECT_TRUE(pair.Tools->Seen->Entries().empty());
  EXPECT_FALSE(received);
  EXPECT_EQ(pair.Service.Actor->ID(), "conn-1");
}

// How a waiting request ends when the connection goes: a close or a dispose of a handshaked
// client, and a dispose of one that never handshaked.
struct Ending {
  const char* Name;
  bool Handshaked;
  bool Dispose;
};

TEST(ActorEnd, TheEndOfTheConnectionWakesEveryWaiterAtOnce) {
  for (const Ending& ending : {Ending{"close", true, false}, Ending{"dispose", true, true},
                               Ending{"dispose unverified", false, true}}) {
    SCOPED_TRACE(ending.Name);
    ServedPair pair;
    int closes = 0;
    ActorPair::Update(pair.Client, [&](RpcActorCallbacks& callbacks) {
      callbacks.OnClose = [&](RpcActor&, const std::string&) { ++closes; };
    });
    if (ending.Handshaked) pair.Handshake();
    pair.ToService().Drop();
    const int before = pair.ToService().Pushed();
    RpcActor& client = *pair.Client.Actor;
    InvokeOption waitInvoke(5s), waitSend(5s, FeedbackType::WaitSend);

    auto invoked = std::async(std::launch::async, [&] { client.Invoke("toolbox.add", waitInvoke, 1, 2); });
    auto sent = std::async(std::launch::async, [&] { client.Invoke("toolbox.add", waitSend, 1, 2); });
    auto pinged = std::async(std::launch::async, [&] { return client.Ping(5s); });
    auto renamed = std::async(std::launch::async, [&] { client.ResetID("other", 5s); });
    auto handshaken = std::async(std::launch::async, [&] {
      if (!ending.Handshaked) client.Handshake(kToken, std::nullopt, {}, 5s);
    });
    const int waiters = ending.Handshaked ? 4 : 5;
    for (int i = 0; i < 200 && pair.ToService().Pushed() < before + waiters; ++i)
      std::this_thread::sleep_for(5ms);
    ASSERT_EQ(pair.ToService().Pushed(), before + waiters);

    if (ending.Dispose) {
      client.Dispose();
    } else {
      pair.Disconnect();
      client.Close("again");
    }
    ASSERT_EQ(invoked.wait_for(500ms), std::future_status::ready);
    EXPECT_THROW(invoked.get(), NotConnectedException);
    ASSERT_EQ(sent.wait_for(500ms), std::future_status::ready);
    EXPECT_THROW(sent.get(), NotConnectedException);
    ASSERT_EQ(pinged.wait_for(500ms), std::future_status::ready);
    EXPECT_FALSE(pinged.get());
    ASSERT_EQ(renamed.wait_for(500ms), std::future_status::ready);
    EXPECT_THROW(renamed.get(), NotConnectedException);
    ASSERT_EQ(handshaken.wait_for(500ms), std::future_status::ready);
    EXPECT_NO_THROW(handshaken.get());
    EXPECT_FALSE(client.IsHandshaked());
    EXPECT_EQ(closes, ending.Handshaked && !ending.Dispose ? 1 : 0);
  }
}

}  // namespace
}  // namespace Corvane::Testing
