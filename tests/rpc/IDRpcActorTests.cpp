#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/NotConnectedException.h>

#include "ActorHub.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

TEST(IDRpcActor, CallsItsOneTargetThroughTheActorItWraps) {
  ActorHub hub({"a", "b", "c"});
  hub.SetRouting([](RpcActor&, PackageRouterEventArgs& e) { e.IsPermitOperation = true; });
  std::shared_ptr<RpcActor> a = hub.Pair("a").Client.Actor;
  std::shared_ptr<IRpcClient> toB = CreateIDRpcClient(a, "b");
  std::shared_ptr<IRpcClient> toC = CreateIDRpcClient(a, "c");

  EXPECT_EQ(toB->Invoke<std::string>("peer.whocalls", InvokeOption::WaitInvoke), "a->b(routed)");
  EXPECT_EQ(toC->Invoke<std::string>("peer.whocalls", InvokeOption::WaitInvoke), "a->c(routed)");
  int32_t value = 2;
  std::string text;
  toB->Invoke("peer.triple", InvokeOption::WaitInvoke, std::ref(value), std::ref(text));
  EXPECT_EQ(value, 6);
  EXPECT_EQ(toC->InvokeAsync<int32_t>("peer.twice", InvokeOption::WaitInvoke, 4).Get(), 8);

  // The gate is the actor's, whichever wrapper sets it.
  int consulted = 0;
  toB->SetTryCanInvoke([&consulted](IRpcClient&) { return ++consulted > 0; });
  ASSERT_TRUE(a->TryCanInvoke());
  ASSERT_TRUE(toC->TryCanInvoke());
  EXPECT_TRUE(toC->TryCanInvoke()(*toC));
  EXPECT_EQ(consulted, 1);

  const int sent = hub.Pair("a").ToService().Pushed();
  std::shared_ptr<IRpcClient> nowhere = CreateIDRpcClient(a, "");
  try {
    nowhere->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 1);
    ADD_FAILURE() << "no exception";
  } catch (const ArgumentException& e) {
    EXPECT_EQ(std::string(e.what()), "“targetId”不能为 null 或空。");
  }
  EXPECT_EQ(hub.Pair("a").ToService().Pushed(), sent);

  // Dropping a wrapper leaves the connection; disposing one ends it for every user.
  toB.reset();
  EXPECT_TRUE(a->Ping(std::string("b"), 3s));
  toC->Dispose();
  EXPECT_TRUE(a->IsDisposing());
  EXPECT_THROW(a->Invoke<int32_t>("b", "peer.twice", InvokeOption::WaitInvoke, 1), NotConnectedException);
}

}  // namespace
}  // namespace Corvane::Testing
