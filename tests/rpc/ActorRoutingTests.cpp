#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/ActorRouting.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitPingPackage.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/sockets/ClientNotFindException.h>

#include "ActorHub.h"
#include "CapturedActor.h"
#include "WireBytes.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using namespace Wire;
using U = CorvaneRpcUtility;
using Handler = ActorHub::RoutingHandler;

void PermitAll(RpcActor&, PackageRouterEventArgs& e) {
  e.IsPermitOperation = true;
}

// The frames `wire` carried from the `from`-th on, with protocol `protocol`.
std::vector<Bytes> CarriedOf(const Wire& wire, int16_t protocol, size_t from = 0) {
  std::vector<Bytes> found;
  const auto frames = wire.Carried();
  for (size_t i = from; i < frames.size(); ++i)
    if (MessageBody::Parse(frames[i]).Protocol() == protocol) found.push_back(frames[i]);
  return found;
}

struct PingRouting {
  const char* Name;
  Handler Routing;
  bool Reaches;
};

TEST(ActorRouting, ARoutedPingReachesItsTargetOnlyWhenTheServicePermitsIt) {
  const PingRouting cases[] = {
      {"pings permitted",
       [](RpcActor&, PackageRouterEventArgs& e) {
         e.IsPermitOperation = e.RouterType() == RouteType::Ping();
       },
       true},
      {"no handler", nullptr, false},
      {"refused", [](RpcActor&, PackageRouterEventArgs& e) { e.Message = "不行"; }, false},
      {"only calls permitted",
       [](RpcActor&, PackageRouterEventArgs& e) { e.IsPermitOperation = e.RouterType() == RouteType::Rpc(); },
       false},
      {"handler throws",
       [](RpcActor&, PackageRouterEventArgs& e) {
         e.IsPermitOperation = true;
         throw std::runtime_error("boom");
       },
       false},
  };
  for (const PingRouting& routing : cases) {
    SCOPED_TRACE(routing.Name);
    ActorHub hub({"a", "b"});
    hub.SetRouting(routing.Routing);
    const Wire& toB = hub.Pair("b").ToClient();
    const size_t before = toB.Carried().size();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hub.Client("a").Ping(std::string("b"), 3s), routing.Reaches);
    // A refusal is answered, not left to the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);

    const std::vector<Bytes> pings = CarriedOf(toB, U::P_2_Ping_Request, before);
    ASSERT_EQ(pings.size(), routing.Reaches ? 1u : 0u);
    if (!routing.Reaches) continue;
    const auto ping = ReadRecord<WaitPingPackage>(MessageBody::Parse(pings[0]).Payload());
    EXPECT_TRUE(ping.Route());
    EXPECT_EQ(ping.SourceId(), "a");
    EXPECT_EQ(ping.TargetId(), "b");
    EXPECT_GT(ping.Sign(), 0);  // pings count up, routed or not
  }
}

TEST(ActorRouting, ACallToAClientTheServiceDoesNotHaveEndsInClientNotFind) {
  // "pending" is connected but never handshaked: nobody may reach it.
  ActorHub hub({"a"}, {"pending"});
  hub.SetRouting(PermitAll);
  for (const std::string id : {"nobody", "pending"}) {
    SCOPED_TRACE(id);
    try {
      hub.Client("a").Invoke<int32_t>(id, "peer.twice", InvokeOption(3s), 1);
      ADD_FAILURE() << "no exception";
    } catch (const ClientNotFindException& e) {
      EXPECT_EQ(std::string(e.what()), "没有找到ID为" + id + "的客户端。");
    }
    EXPECT_FALSE(hub.Client("a").Ping(id, 3s));
  }
  EXPECT_TRUE(hub.Pair("pending").ToClient().Carried().empty());
}

struct CallRefusal {
  const char* Name;
  Handler Routing;
  std::string Expected;
};

TEST(ActorRouting, ARefusedCallFailsWithTheServicesReason) {
  std::vector<std::string> asked;
  const CallRefusal cases[] = {
      {"reason given",
       [&asked](RpcActor&, PackageRouterEventArgs& e) {
         asked.push_back(e.RouterType().Value() + " " + e.Package().SourceId().value_or("") + "->" +
                         e.Package().TargetId().value_or(""));
         e.Message = "稍后再试";
       },
       "不允许路由该包，信息：稍后再试。"},
      {"no handler", nullptr, "不允许路由该包，信息：。"},
  };
  for (const CallRefusal& refusal : cases) {
    SCOPED_TRACE(refusal.Name);
    ActorHub hub({"a", "b"});
    hub.SetRouting(refusal.Routing);
    try {
      hub.Client("a").Invoke<int32_t>("b", "peer.twice", InvokeOption(3s), 1);
      ADD_FAILURE() << "no exception";
    } catch (const RpcException& e) {
      EXPECT_EQ(std::string(e.what()), refusal.Expected);
    }
    EXPECT_TRUE(CarriedOf(hub.Pair("b").ToClient(), U::P_200_Invoke_Request).empty());
  }
  EXPECT_EQ(asked, std::vector<std::string>{"rpc a->b"});
}

TEST(ActorRouting, AClientCannotSpeakInAnotherClientsName) {
  ActorHub hub({"a", "b", "c"});
  int asked = 0;
  hub.SetRouting([&asked](RpcActor&, PackageRouterEventArgs& e) {
    ++asked;
    e.IsPermitOperation = true;
  });
  RpcActor& a = hub.Client("a");
  a.SetID("c");  // what a's requests now carry as their SourceId
  EXPECT_THROW(a.Invoke<int32_t>("b", "peer.twice", InvokeOption(3s), 1), RpcException);
  EXPECT_FALSE(a.Ping(std::string("b"), 3s));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(CarriedOf(hub.Pair("b").ToClient(), U::P_200_Invoke_Request).empty());
  EXPECT_TRUE(CarriedOf(hub.Pair("b").ToClient(), U::P_2_Ping_Request).empty());
}

TEST(ActorRouting, ARoutedCallRunsOnItsTargetAndItsAnswerComesBack) {
  ActorHub hub({"a", "b"});
  hub.SetRouting(PermitAll);
  RpcActor& a = hub.Client("a");

  int32_t value = 5;
  std::string text = "x";
  a.Invoke("b", "peer.triple", InvokeOption::WaitInvoke, std::ref(value), std::ref(text));
  EXPECT_EQ(value, 15);
  EXPECT_EQ(text, "x?");
  EXPECT_EQ(a.Invoke<std::string>("b", "peer.whocalls", InvokeOption::WaitInvoke), "a->b(routed)");
  EXPECT_EQ(hub.Client("b").Invoke<std::string>("a", "peer.whocalls", InvokeOption::WaitInvoke),
            "b->a(routed)");
  EXPECT_EQ(hub.Client("b").InvokeAsync<int32_t>("a", "peer.twice", InvokeOption::WaitInvoke, 21).Get(), 42);
  // A client may address itself: the service sends the record back.
  EXPECT_EQ(a.Invoke<std::string>("a", "peer.whocalls", InvokeOption::WaitInvoke), "a->a(routed)");
  EXPECT_TRUE(a.Ping(std::string("a"), 3s));
}

TEST(ActorRouting, AThirdClientCannotAnswerAnotherClientsCall) {
  ActorHub hub({"a", "b", "c"});
  hub.SetRouting(PermitAll);
  auto call = std::async(std::launch::async, [&] {
    return hub.Client("a").Invoke<int32_t>("b", "peer.held", InvokeOption(5s), 5);
  });
  ASSERT_TRUE(hub.Pair("b").Peers->Gate->WaitFor("held"));

  // c answers a's call (sign -1, the first routed one) once in b's name and once in its own: the
  // service drops the first, and a ignores the second, which is not from the client it called.
  RpcActor& c = hub.Client("c");
  const Bytes forgedAsB = InvokeReply(-1, true, "b", "a", U::P_1200_Invoke_Response, "99");
  const Bytes fromC = InvokeReply(-1, true, "c", "a", U::P_1200_Invoke_Response, "99");
  c.Send(U::P_1200_Invoke_Response, std::span(forgedAsB).subspan(2));
  c.Send(U::P_1200_Invoke_Response, std::span(fromC).subspan(2));
  const Wire& toA = hub.Pair("a").ToClient();
  for (int i = 0; i < 200 && CarriedOf(toA, U::P_1200_Invoke_Response).empty(); ++i)
    std::this_thread::sleep_for(5ms);
  const std::vector<Bytes> relayed = CarriedOf(toA, U::P_1200_Invoke_Response);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0], fromC);
  EXPECT_EQ(call.wait_for(100ms), std::future_status::timeout);

  hub.Pair("b").Peers->Gate->Write("open");
  EXPECT_EQ(call.get(), 5);
}

TEST(ActorRouting, ACallerCancelsTheCallItRoutedToAnotherClient) {
  ActorHub hub({"a", "b"});
  hub.SetRouting(PermitAll);
  auto tools = std::make_shared<Toolbox>();
  RegisterServer<Toolbox>(*hub.Pair("b").Client.Store, tools);
  std::stop_source stop;
  const InvokeOption cancellable(5s, FeedbackType::WaitInvoke, SerializationType::FastBinary,
                                 stop.get_token());
  auto call = std::async(std::launch::async, [&] {
    return hub.Client("a").Invoke<bool>("b", "toolbox.awaitcancel", cancellable, 0);
  });
  ASSERT_TRUE(tools->Seen->WaitFor("started"));
  stop.request_stop();
  ASSERT_EQ(call.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(call.get());
  EXPECT_TRUE(tools->Seen->WaitFor("cancelled", 1s));
}

// How a service end, and a client end, answer a ping that a peer wrote by hand: the request carries
// the Message "mine", the answer swaps the IDs and keeps Route.
struct HandWrittenPing {
  const char* Name;
  bool IsService;
  bool Route;
  std::string Source;
  Handler Routing;
  uint8_t Status;
  std::optional<std::string> Message;
  bool Asked;
};

TEST(ActorRouting, ARoutedRequestThatIsNotRelayedIsAnsweredWithItsReason) {
  auto permit = [](RpcActor&, PackageRouterEventArgs& e) { e.IsPermitOperation = true; };
  auto refuse = [](RpcActor&, PackageRouterEventArgs& e) { e.Message = "不行"; };
  auto fail = [](RpcActor&, PackageRouterEventArgs& e) {
    e.Message = "ignored";
    throw std::runtime_error("boom");
  };
  const HandWrittenPing cases[] = {
      {"a client end answers itself", false, true, "x", permit, 1, "mine", false},
      {"a direct record may carry any SourceId", true, false, "x", nullptr, 1, "mine", false},
      {"no handler", true, true, "a", nullptr, 6, std::nullopt, false},
      {"refused with a reason", true, true, "a", refuse, 6, "不行", true},
      {"the handler throws", true, true, "a", fail, 6, "mine", true},
      {"a forged sender is not asked about", true, true, "x", permit, 6, "mine", false},
      {"permitted to a missing client", true, true, "a", permit, 16, std::nullopt, true},
  };
  for (const HandWrittenPing& ping : cases) {
    SCOPED_TRACE(ping.Name);
    CapturedActor end(ping.IsService);
    end.Actor->SetID("a");
    end.Actor->SetIsHandshaked(true);
    bool asked = false;
    RpcActorCallbacks callbacks = end.Actor->Callbacks();
    if (ping.Routing)
      callbacks.OnRouting = [&](RpcActor& actor, PackageRouterEventArgs& e) {
        asked = true;
        ping.Routing(actor, e);
      };
    end.Actor->SetCallbacks(callbacks);

    end.Feed(Join({Number(U::P_2_Ping_Request), Bool(ping.Route), Str(ping.Source), Str("b"), Str("mine"),
                   I64(7), Bytes{0}}));
    std::optional<Bytes> answer = end.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Join({Number(U::P_1002_Ping_Response), Bool(ping.Route), Str("b"), Str(ping.Source),
                             OptStr(ping.Message), I64(7), Bytes{ping.Status}}));
    EXPECT_EQ(asked, ping.Asked);
  }
}

struct RouteQuestion {
  const char* Name;
  Handler Routing;
  bool Permitted;
  std::optional<std::string> Message;
};

TEST(ActorRouting, TryRouteGivesTheHandlersVerdictAndItsMessage) {
  const RouteQuestion cases[] = {
      {"permitted with a note",
       [](RpcActor&, PackageRouterEventArgs& e) {
         e.IsPermitOperation = e.RouterType() == RouteType::PullFile() && e.Package().TargetId() == "b";
         e.Message = "ok";
       },
       true, "ok"},
      {"refused without a text", [](RpcActor&, PackageRouterEventArgs&) {}, false, std::nullopt},
      {"the handler throws",
       [](RpcActor&, PackageRouterEventArgs& e) {
         e.IsPermitOperation = true;
         throw std::runtime_error("boom");
       },
       false, "mine"},
  };
  for (const RouteQuestion& question : cases) {
    SCOPED_TRACE(question.Name);
    CapturedActor end(true);
    RpcActorCallbacks callbacks = end.Actor->Callbacks();
    callbacks.OnRouting = question.Routing;
    end.Actor->SetCallbacks(callbacks);
    WaitPingPackage package;
    package.SetTargetId("b");
    package.SetMessage("mine");
    EXPECT_EQ(end.Actor->TryRoute(RouteType("PullFile"), package), question.Permitted);
    EXPECT_EQ(package.Message(), question.Message);
  }
}

TEST(ActorRouting, AnUncheckedRecordIsForwardedAsWrittenOrAnsweredOnlyWhenItsRuleSaysHow) {
  CapturedActor end(true);
  end.Actor->SetID("a");
  ActorRouting routing(*end.Actor);
  std::vector<std::pair<CorvaneStatus, std::optional<std::string>>> answers;
  RoutingRule answering{RoutingRule::Kind::Unchecked, "",
                        [&](const MessageBody&, CorvaneStatus status, std::optional<std::string> message) {
                          answers.emplace_back(status, std::move(message));
                        }};
  const RoutingRule silent{RoutingRule::Kind::Unchecked};
  auto record = [](const std::string& source, const std::string& target) {
    return Join({Number(-101), Bool(true), Str(source), Str(target), Raw("any body")});
  };

  routing.Route(MessageBody::Parse(record("a", "zz")), answering);
  routing.Route(MessageBody::Parse(record("x", "zz")), answering);
  routing.Route(MessageBody::Parse(record("a", "zz")), silent);
  EXPECT_EQ(answers, (std::vector<std::pair<CorvaneStatus, std::optional<std::string>>>{
                         {CorvaneStatus::ClientNotFind, "没有找到ID为zz的客户端。"}}));
  EXPECT_FALSE(end.Next(50ms));

  // To its own ID the record goes back out on the same connection, byte for byte.
  routing.Route(MessageBody::Parse(record("a", "a")), silent);
  EXPECT_EQ(end.Next(), record("a", "a"));
  EXPECT_EQ(answers.size(), 1u);
}

}  // namespace
}  // namespace Corvane::Testing
