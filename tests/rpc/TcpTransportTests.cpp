#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/ClientNotFindException.h>
#include <corvane/sockets/NotConnectedException.h>

#include "TcpRpcFixture.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

TEST(TcpCorvaneRpc, CallsGoBothWaysOverOneConnection) {
  RpcServiceHost host;
  auto client = host.Connected();
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->ID(), "1");

  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好"), "你好");
  EXPECT_EQ(client->InvokeAsync<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 40, 2).Get(), 42);
  try {
    client->Invoke("toolbox.fail", InvokeOption::WaitInvoke, "不行");
    ADD_FAILURE() << "the method's failure was lost";
  } catch (const RpcException& e) {
    EXPECT_EQ(std::string(e.what()), "函数执行异常，详细信息：函数内部发生异常，信息：不行");
  }
  // A method calls back the client it is serving, over the same connection.
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
  // The service calls the client by its ID.
  EXPECT_EQ(host.Service->Invoke<int32_t>("1", "peer.twice", InvokeOption::WaitInvoke, 8), 16);
  EXPECT_THROW(host.Service->Invoke<int32_t>("9", "peer.twice", InvokeOption::WaitInvoke, 8),
               ClientNotFindException);
  EXPECT_TRUE(host.Service->Ping("1", 1s));
  EXPECT_FALSE(host.Service->Ping("9", 1s));
  EXPECT_TRUE(client->Ping(1s));
}

TEST(TcpCorvaneRpc, ConnectOnAnAdmittedClientDoesNothingAndRawSendsAreRefused) {
  RpcServiceHost host;
  auto client = host.Connected();
  EXPECT_EQ(&client->Connect(kConnectTimeout), static_cast<ITcpClient*>(client.get()));
  EXPECT_EQ(host.Service->Count(), 1u);

  const std::vector<uint8_t> bytes{1, 2, 3};
  const std::string refused = "不允许直接发送，请指定任意大于0的协议，然后发送。";
  auto expectRefused = [&](auto&& send) {
    try {
      send();
      ADD_FAILURE() << "a raw send went out";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), refused);
    }
  };
  expectRefused([&] { client->Send(std::span<const uint8_t>(bytes)); });
  expectRefused([&] { (void)client->SendAsync(std::span<const uint8_t>(bytes)); });
  const std::span<const uint8_t> segments[] = {bytes, bytes};
  expectRefused([&] { client->Send(std::span<const std::span<const uint8_t>>(segments)); });
  // Data under a protocol number still goes.
  EXPECT_NO_THROW(client->Send(int16_t{10}, bytes));
}

TEST(TcpCorvaneRpc, AWrongTokenIsRefusedAndTheConnectionClosedAfterTheVerifyTime) {
  RpcServiceHost host([](CorvaneConfig& config) { SetVerifyTimeout(config, 300ms); });
  std::promise<std::string> closed;
  host.Service->Disconnected().Add([&](auto&, DisconnectEventArgs& e) { closed.set_value(e.Message); });

  auto client = host.NewClient([](CorvaneConfig& config) { SetVerifyToken(config, "wrong"); });
  try {
    client->Connect(kConnectTimeout);
    ADD_FAILURE() << "admitted with a wrong token";
  } catch (const TokenVerifyException& e) {
    EXPECT_EQ(std::string(e.what()), "Token不受理");
  }
  EXPECT_FALSE(client->IsHandshaked());
  EXPECT_TRUE(client->Online());
  // The service hears nothing from a client it has not admitted.
  client->Invoke("toolbox.record", InvokeOption::OnlySend, "unadmitted");
  auto reason = closed.get_future();
  ASSERT_EQ(reason.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(reason.get(), "验证超时");
  EXPECT_TRUE(host.Tools->Seen->Entries().empty());
}

TEST(TcpCorvaneRpc, ASilentPeerIsClosedAfterTheVerifyTime) {
  RpcServiceHost host([](CorvaneConfig& config) { SetVerifyTimeout(config, 200ms); });
  RawPeer peer(host.Port());
  ASSERT_TRUE(peer.Connected());
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(peer.ClosedWithin(5s));  // without a word
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
}

TEST(TcpCorvaneRpc, ADisconnectWakesAWaitingCallAtOnce) {
  RpcServiceHost host;
  auto client = host.Connected();
  auto call = std::async(std::launch::async, [&] {
    return client->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 5000);
  });
  std::this_thread::sleep_for(200ms);  // the call is on its way
  auto started = std::chrono::steady_clock::now();
  std::shared_ptr<TcpCorvaneRpcSocketClient> connection;
  ASSERT_TRUE(host.Service->TryGetSocketClient("1", connection));
  connection->Close("bye");
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(client->IsHandshaked());
}

TEST(TcpCorvaneRpc, SlowCallsRunSideBySideAndAQuickOneIsAnsweredMeanwhile) {
  RpcServiceHost host;
  auto client = host.Connected();
  constexpr int kCalls = 100;
  auto started = std::chrono::steady_clock::now();
  std::vector<Task<int32_t>> calls;
  for (int i = 0; i < kCalls; ++i)
    calls.push_back(client->InvokeAsync<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 1000));
  auto quickStarted = std::chrono::steady_clock::now();
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - quickStarted, 500ms);
  for (auto& call : calls) EXPECT_EQ(call.Get(), 1000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
}  // namespace Corvane::Testing
