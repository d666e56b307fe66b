#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/messages/WaitVerify.h>
#include <corvane/sockets/NotConnectedException.h>

#include "ActorServers.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using U = CorvaneRpcUtility;

template <class F>
std::chrono::milliseconds Timed(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(ActorHandshake, AnAdmittedClientTakesTheIdItAskedForAndBothEndsRaiseOnHandshaked) {
  ActorPair pair;
  pair.Service.Actor->SetID("conn-1");
  std::promise<std::string> serviceSaw;
  std::string clientSaw;
  ActorPair::Update(pair.Service, [&](RpcActorCallbacks& callbacks) {
    callbacks.OnHandshaked = [&](RpcActor& actor, VerifyOptionEventArgs& e) {
      serviceSaw.set_value(*actor.ID() + "|" + e.Message + "|" + e.Token().value_or(""));
    };
  });
  ActorPair::Update(pair.Client, [&](RpcActorCallbacks& callbacks) {
    callbacks.OnHandshaked = [&](RpcActor& actor, VerifyOptionEventArgs& e) {
      clientSaw = *actor.ID() + "|" + e.Message;
    };
  });

  pair.Handshake("mine");

  EXPECT_TRUE(pair.Client.Actor->IsHandshaked());
  EXPECT_TRUE(pair.Service.Actor->IsHandshaked());
  EXPECT_EQ(pair.Client.Actor->ID(), "mine");
  EXPECT_EQ(pair.Service.Actor->ID(), "mine");
  EXPECT_EQ(clientSaw, "mine|成功建立");
  EXPECT_EQ(serviceSaw.get_future().get(), "mine|Success|corv");
}

TEST(ActorHandshake, AClientThatAsksForNoIdKeepsTheOneTheServiceGave) {
  for (const std::optional<std::string>& asked :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ActorPair pair;
    pair.Service.Actor->SetID("conn-7");
    pair.Handshake(asked);
    EXPECT_EQ(pair.Client.Actor->ID(), "conn-7");
    EXPECT_EQ(pair.Service.Actor->ID(), "conn-7");
  }
}

TEST(ActorHandshake, AWrongTokenIsRefusedWithTheServicesTextAndRenamesNothing) {
  ActorPair pair;
  pair.Service.Actor->SetID("conn-1");
  bool renameAsked = false;
  ActorPair::Update(pair.Service, [&](RpcActorCallbacks& callbacks) {
    callbacks.OnResetID = [&](bool, RpcActor&, const WaitSetID&) { renameAsked = true; };
  });
  try {
    pair.Client.Actor->Handshake("guess", "mine");
    FAIL() << "a wrong token was admitted";
  } catch (const TokenVerifyException& refused) {
    EXPECT_STREQ(refused.what(), "Token不受理");
  }
  EXPECT_FALSE(pair.Client.Actor->IsHandshaked());
  EXPECT_FALSE(pair.Service.Actor->IsHandshaked());
  EXPECT_EQ(pair.Service.Actor->ID(), "conn-1");
  EXPECT_FALSE(renameAsked);

  // The connection stays usable for a second try.
  pair.Handshake();
  EXPECT_TRUE(pair.Client.Actor->IsHandshaked());
}

TEST(ActorHandshake, AServiceWithoutAHandlerRefusesEveryone) {
  ActorPair pair;
  ActorPair::Update(pair.Service, [](RpcActorCallbacks& callbacks) { callbacks.OnHandshaking = nullptr; });
  EXPECT_THROW(pair.Handshake(), TokenVerifyException);
  EXPECT_FALSE(pair.Service.Actor->IsHandshaked());
}

TEST(ActorHandshake, ATakenIdGetsNoAnswerAndTheClientTimesOut) {
  ActorPair pair;
  pair.Service.Actor->SetID("conn-1");
  ActorPair::Update(pair.Service, [](RpcActorCallbacks& callbacks) {
    callbacks.OnResetID = [](bool, RpcActor&, const WaitSetID&) { throw std::runtime_error("ID重复"); };
  });
  try {
    pair.Client.Actor->Handshake(kToken, "taken", {}, 300ms);
    FAIL() << "the handshake ended without a time-out";
  } catch (const TimeoutException& timeout) {
    EXPECT_STREQ(timeout.what(), "连接超时");
  }
  EXPECT_EQ(pair.Service.Actor->ID(), "conn-1");
  EXPECT_FALSE(pair.Client.Actor->IsHandshaked());
  const auto lines = pair.Service.Log->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, "在protocol=0中发生错误。信息:ID重复");
}

TEST(ActorHandshake, ACancelledHandshakeReturnsQuietlyAndARepeatedOneSendsNothing) {
  ActorPair pair;
  pair.ToService().Drop();
  std::stop_source stop;
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  EXPECT_LT(Timed([&] { pair.Client.Actor->Handshake(kToken, std::nullopt, stop.get_token(), 5s); }), 2s);
  canceller.join();
  EXPECT_FALSE(pair.Client.Actor->IsHandshaked());

  ActorPair admitted;
  admitted.Handshake();
  const int sent = admitted.ToService().Pushed();
  admitted.Handshake();
  EXPECT_EQ(admitted.ToService().Pushed(), sent);
}

TEST(ActorHandshake, AClientEndIgnoresHandshakeRequests) {
  ActorPair pair;
  pair.Service.Actor->SetID("conn-1");
  pair.Handshake();
  WaitVerify request;
  request.Token = kToken;
  request.ID = "hijacked";
  const int answered = pair.ToService().Pushed();
  SendRecord(*pair.Service.Actor, U::P_0_Handshake_Request, request);
  // Anything the client did with it would be done before it answers this ping.
  EXPECT_TRUE(pair.Client.Actor->Ping(2s));
  EXPECT_EQ(pair.Client.Actor->ID(), "conn-1");
  EXPECT_EQ(pair.ToService().Pushed(), answered + 1);  // the ping only
}

TEST(ActorHandshake, AReplyNobodyWaitsForDoesNotHoldTheReceivePath) {
  ActorPair pair;
  pair.Handshake();
  WaitVerify stray;
  stray.SetSign(999);
  stray.SetStatus(1);
  SendRecord(*pair.Service.Actor, U::P_1000_Handshake_Response, stray);
  EXPECT_LT(Timed([&] { EXPECT_TRUE(pair.Client.Actor->Ping(2s)); }), 1000ms);
}

TEST(ActorHandshake, AFailingOnHandshakedReachesTheCallerAndReleasesTheReceivePath) {
  ActorPair pair;
  ActorPair::Update(pair.Client, [](RpcActorCallbacks& callbacks) {
    callbacks.OnHandshaked = [](RpcActor&, VerifyOptionEventArgs&) { throw std::runtime_error("handler"); };
  });
  EXPECT_THROW(pair.Handshake(), std::runtime_error);
  EXPECT_TRUE(pair.Client.Actor->IsHandshaked());
  EXPECT_LT(Timed([&] { EXPECT_TRUE(pair.Client.Actor->Ping(2s)); }), 1000ms);
}

TEST(ActorPing, BothEndsAnswerAndASilentPeerOrABlankTargetBehaveAsStated) {
  ActorPair pair;
  pair.Service.Actor->SetID("conn-1");
  pair.Handshake();
  EXPECT_TRUE(pair.Client.Actor->Ping(2s));
  EXPECT_TRUE(pair.Service.Actor->Ping(2s));
  EXPECT_TRUE(pair.Client.Actor->Ping(std::string("  "), 2s));  // blank: the service itself answers
  // A routed ping is refused by a service that relays nothing.
  EXPECT_FALSE(pair.Client.Actor->Ping(std::string("other"), 2s));
  // On a service a target is a connection: its own ID, or none.
  EXPECT_TRUE(pair.Service.Actor->Ping(std::string("conn-1"), 2s));
  EXPECT_FALSE(pair.Service.Actor->Ping(std::string("nobody"), 2s));

  pair.ToService().Drop();
  EXPECT_FALSE(pair.Client.Actor->Ping(100ms));
}

TEST(ActorResetId, ARenameAgreedByThePeerChangesBothEnds) {
  ActorPair pair;
  pair.Handshake("first");
  pair.Client.Actor->ResetID("second");
  EXPECT_EQ(pair.Client.Actor->ID(), "second");
  EXPECT_EQ(pair.Service.Actor->ID(), "second");
}

TEST(ActorResetId, ARefusedRenameThrowsThePeersReasonAndKeepsTheId) {
  ActorPair pair;
  pair.Handshake("first");
  ActorPair::Update(pair.Service, [](RpcActorCallbacks& callbacks) {
    callbacks.OnResetID = [](bool, RpcActor&, const WaitSetID&) { throw std::runtime_error("ID重复"); };
  });
  try {
    pair.Client.Actor->ResetID("second");
    FAIL() << "the rename was not refused";
  } catch (const CorvaneException& refused) {
    EXPECT_STREQ(refused.what(), "ID重复");
  }
  EXPECT_EQ(pair.Client.Actor->ID(), "first");
  EXPECT_EQ(pair.Service.Actor->ID(), "first");
}

TEST(ActorResetId, AnUnansweredRenameTimesOutAndAClosedOneIsNotConnected) {
  ActorPair pair;
  pair.Handshake("first");
  pair.ToService().Drop();
  try {
    pair.Client.Actor->ResetID("second", 200ms);
    FAIL() << "no time-out";
  } catch (const TimeoutException& timeout) {
    EXPECT_STREQ(timeout.what(), "操作超时");
  }
  auto waiting = std::async(std::launch::async, [&] { pair.Client.Actor->ResetID("third", 5s); });
  ASSERT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  pair.Client.Actor->Close("gone");
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready);
  try {
    waiting.get();
    FAIL() << "a rename cut by the close returned";
  } catch (const NotConnectedException& closed) {
    EXPECT_STREQ(closed.what(), "客户端没有连接。");
  }
  EXPECT_EQ(pair.Client.Actor->ID(), "first");
}

}  // namespace
}  // namespace Corvane::Testing
