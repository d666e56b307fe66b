// A caller without a stop token receives its reply on its own thread, in place of the receive
// loop. These tests drive that path over loopback TCP: after a first call the loop's readiness
// wait only peeks, so each later call can take receiving over.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/NotConnectedException.h>

#include "TcpRpcFixture.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNotConnectedText = "客户端没有连接。";
constexpr const char* kTimeoutText = "等待结果超时";
constexpr std::chrono::milliseconds kNap{3000};
constexpr std::chrono::milliseconds kTimeout = InvokeOption::kMinimumTimeout;  // the shortest one that counts

/// A connected client that has made one call, so that its later calls may receive in place.
std::shared_ptr<TcpCorvaneRpcClient> WarmClient(const RpcServiceHost<>& host) {
  auto client = host.Connected();
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
  return client;
}

/// The text of the failure that ended `call`.
std::string FailureOf(std::future<void>& call) {
  try {
    call.get();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

/// One call of a caller sharing the connection; checks its own answer.
void CallAndCheck(TcpCorvaneRpcClient& client, int caller, int round) {
  const int32_t value = caller * 100 + round;
  switch ((caller + round) % 3) {
    case 0: {
      // A slow call, so that replies come back in another order than their requests.
      const int32_t ms = 1 + value % 7;
      EXPECT_EQ(client.Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, ms), ms);
      break;
    }
    case 1: {
      const std::string text = std::to_string(caller) + "/" + std::to_string(round);
      EXPECT_EQ(client.Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, text), text);
      break;
    }
    default:
      // The service calls the client back during the call, over the same connection.
      EXPECT_EQ(client.Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, value), 2 * value);
  }
}

TEST(TcpInPlaceReceive, CallersSharingAConnectionEachGetTheirOwnAnswerAlsoWhenCalledBack) {
  RpcServiceHost host;
  auto client = WarmClient(host);
  constexpr int kCallers = 8;
  constexpr int kRounds = 30;
  std::vector<std::future<void>> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.push_back(std::async(std::launch::async, [&client, caller] {
      for (int round = 0; round < kRounds; ++round) CallAndCheck(*client, caller, round);
    }));
  }
  for (auto& caller : callers) caller.get();
  // A lone caller afterwards, which reads in place again.
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
}

TEST(TcpInPlaceReceive, ADisconnectATimeOutAndADisposeEndTheCallAtOnce) {
  struct Case {
    const char* Name;
    const char* Text;
    // Ends the call under way; null lets it time out.
    std::function<void(RpcServiceHost<>&, TcpCorvaneRpcClient&)> End;
  };
  const std::vector<Case> cases{
      {"the service closes the connection", kNotConnectedText,
       [](RpcServiceHost<>& host, TcpCorvaneRpcClient&) {
         std::shared_ptr<TcpCorvaneRpcSocketClient> connection;
         ASSERT_TRUE(host.Service->TryGetSocketClient("1", connection));
         connection->Close("bye");
       }},
      {"the client closes", kNotConnectedText,
       [](RpcServiceHost<>&, TcpCorvaneRpcClient& client) { client.Close("bye"); }},
      {"the client's actor is disposed", kNotConnectedText,
       [](RpcServiceHost<>&, TcpCorvaneRpcClient& client) { client.RpcActor()->Dispose(); }},
      {"the client is disposed", kNotConnectedText,
       [](RpcServiceHost<>&, TcpCorvaneRpcClient& client) { client.Dispose(); }},
      {"the call times out", kTimeoutText, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RpcServiceHost host;
    auto client = WarmClient(host);
    InvokeOption option = InvokeOption::WaitInvoke;
    option.SetTimeout(c.End ? 10s : kTimeout);
    auto started = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, [&] {
      (void)client->Invoke<int32_t>("toolbox.nap", option, static_cast<int32_t>(kNap.count()));
    });
    if (c.End) {
      // The sleeping method shows that the request arrived and the caller waits.
      ASSERT_TRUE(host.Tools->Seen->WaitFor("napping"));
      c.End(host, *client);
    }
    EXPECT_EQ(FailureOf(call), c.Text);
    // Well before the method would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kNap * 3 / 4);
  }
}

}  // namespace
}  // namespace Corvane::Testing
