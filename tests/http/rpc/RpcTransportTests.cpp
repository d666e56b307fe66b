// CorvaneRpc over the HTTP upgrade and over WebSocket: one suite with the transport as its
// parameter, the checks that every transport must pass, and then what is special to each.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/NotConnectedException.h>

#include "RpcTransports.h"
#include "core/FileTestSupport.h"
#include "http/HttpTestSupport.h"
#include "rpc/ChannelCarrying.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

class RpcTransportSuite : public ::testing::TestWithParam<TransportKind> {
 protected:
  std::unique_ptr<TransportUnderTest> Transport = MakeTransport(GetParam());
};

TEST_P(RpcTransportSuite, CallsGoBothWaysOverOneConnection) {
  auto client = Transport->Connect();
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<std::string>("toolbox.echo", InvokeOption::WaitInvoke, "你好"), "你好");
  EXPECT_EQ(client->InvokeAsync<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 40, 2).Get(), 42);
  try {
    client->Invoke("toolbox.fail", InvokeOption::WaitInvoke, "不行");
    ADD_FAILURE() << "the method's failure was lost";
  } catch (const RpcException& e) {
    EXPECT_EQ(std::string(e.what()), "函数执行异常，详细信息：函数内部发生异常，信息：不行");
  }
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.askback", InvokeOption::WaitInvoke, 21), 42);
  auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
  ASSERT_TRUE(serviceEnd);
  EXPECT_EQ(serviceEnd->Invoke<int32_t>("peer.twice", InvokeOption::WaitInvoke, 8), 16);
  EXPECT_TRUE(client->Ping(1s));
  EXPECT_TRUE(serviceEnd->Ping(1s));
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_NO_THROW(client->Send(int16_t{10}, bytes));
}

TEST_P(RpcTransportSuite, ADisconnectWakesAWaitingCallAtOnceAndAReconnectHandshakesAgain) {
  auto client = Transport->Connect();
  auto call = std::async(std::launch::async, [&] {
    return client->Invoke<int32_t>("toolbox.sleep", InvokeOption::WaitInvoke, 5000);
  });
  std::this_thread::sleep_for(200ms);  // the call is on its way
  const auto started = std::chrono::steady_clock::now();
  Transport->CloseServiceEnd(Transport->IdOf(*client));
  EXPECT_THROW(call.get(), NotConnectedException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(client->IsHandshaked());

  Transport->Reconnect(*client);
  ASSERT_TRUE(client->IsHandshaked());
  EXPECT_EQ(client->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_P(RpcTransportSuite, ChannelsRunBothWaysWithFlowControl) {
  auto client = Transport->Connect();
  auto serviceEnd = Transport->ServiceEnd(Transport->IdOf(*client));
  ASSERT_TRUE(serviceEnd);
  {
    SCOPED_TRACE("client to its service end");
    ExpectCarried(client->CreateChannel(), *serviceEnd);
  }
  {
    SCOPED_TRACE("service end to its client");
    ExpectCarried(serviceEnd->CreateChannel(), *client);
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, RpcTransportSuite,
                         ::testing::Values(TransportKind::HttpUpgrade, TransportKind::WebSocket),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(HttpCorvaneRpc, OnePortServesHttpAndTheUpgrade) {
  RpcServiceHost<HttpCorvaneRpcService> host(
      [](CorvaneConfig& config) { UseDefaultHttpServicePlugin(*config.PluginsManager()); });
  auto rpc = host.Connected<HttpCorvaneRpcClient>();
  EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(&rpc->Connect(kConnectTimeout), static_cast<ITcpClient*>(rpc.get()));

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, host.Host());
  auto http = BuildWithHttpClient(config);
  HttpRequest request;
  InitHeaders(AsGet(request)).SetUrl("/page");
  auto response = http->RequestContent(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->StatusCode(), "404");
  EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 3, 3), 6);
}

TEST(HttpCorvaneRpc, ARefusedUpgradeLeavesTheConnectionInHttpAndIsAskedAgain) {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  auto plain = BuildWithHttpService(config);
  auto clientConfig = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*clientConfig, "127.0.0.1:" + std::to_string(plain->Monitors().front().EndPoint().Port));
  auto client = std::make_shared<HttpCorvaneRpcClient>();
  client->Setup(clientConfig);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      client->Connect(1000ms);
      ADD_FAILURE() << "a plain HTTP service upgraded";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), "Not Found");
    }
    EXPECT_TRUE(client->Online());
  }
  plain->Dispose();
}

TEST(HttpCorvaneRpc, GoesThroughAConnectProxyAsTheHttpClientDoes) {
  RpcServiceHost<HttpCorvaneRpcService> host;
  for (const std::string closing : {"", "close"}) {
    std::vector<std::string> arguments = {"python3", PeersScript(), "proxy", "user:secret"};
    if (!closing.empty()) arguments.push_back(closing);
    PortChild proxy(arguments);
    const IPHost proxyHost("127.0.0.1", proxy.Port());
    auto rpc = host.Connected<HttpCorvaneRpcClient>(
        [&](CorvaneConfig& config) { SetHttpProxy(config, HttpProxy(proxyHost, "user", "secret")); });
    EXPECT_EQ(rpc->Invoke<int32_t>("toolbox.add", InvokeOption::WaitInvoke, 2, 3), 5) << closing;
    EXPECT_EQ(rpc->RemoteIPHost()->Port(), host.Port());

    auto refused = host.NewClient<HttpCorvaneRpcClient>(
        [&](CorvaneConfig& config) { SetHttpProxy(config, HttpProxy(proxyHost)); });
    try {
      refused->Connect(kConnectTimeout);
      ADD_FAILURE() << "a proxy that asks for a credential let the client through";
    } catch (const CorvaneException& e) {
      EXPECT_EQ(std::string(e.what()), "未指定代理的凭据。");
    }
    EXPECT_FALSE(refused->Online());
    EXPECT_EQ(refused->RemoteIPHost()->Port(), host.Port());
  }
}

TEST(HttpCorvaneRpc, ARefusedHandshakeIsRepeatedAloneOnTheUpgradedConnection) {
  RpcServiceHost<HttpCorvaneRpcService> host;
  auto client =
      host.NewClient<HttpCorvaneRpcClient>([](CorvaneConfig& config) { SetVerifyToken(config, "wrong"); });
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(client->Connect(kConnectTimeout), TokenVerifyException);
    EXPECT_TRUE(client->Online());
  }
  EXPECT_EQ(host.Service->Count(), 1u);
}

TEST(WSCorvaneRpc, NeedsAUrl) {
  auto client = std::make_shared<WSCorvaneRpcClient>();
  client->Setup("127.0.0.1:7789");
  try {
    client->Connect(1s);
    ADD_FAILURE() << "connected without a URL";
  } catch (const CorvaneException& e) {
    EXPECT_EQ(std::string(e.what()), "RemoteIPHost必须为Uri格式。");
  }
  EXPECT_FALSE(client->CanSend());
}

TEST(WSCorvaneRpc, EachEndOfTheWebSocketIsReportedOnceWithItsCause) {
  WebSocketTransport transport;
  auto client = std::dynamic_pointer_cast<WSCorvaneRpcClient>(transport.Connect());
  std::mutex mutex;
  std::vector<std::pair<bool, std::string>> ends;
  client->Disconnected().Add([&](WSCorvaneRpcClient&, DisconnectEventArgs& e) {
    std::lock_guard lock(mutex);
    ends.emplace_back(e.Manual, e.Message);
  });
  ASSERT_TRUE(client->CanSend());
  client->Close("anything");
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return !ends.empty();
  }));
  EXPECT_FALSE(client->CanSend());
  EXPECT_FALSE(client->IsHandshaked());
  client->Close("again");  // no WebSocket is open: nothing happens

  client->Connect(kConnectTimeout);
  ASSERT_TRUE(client->IsHandshaked());
  transport.CloseServiceEnd(transport.IdOf(*client));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return ends.size() == 2;
  }));
  std::this_thread::sleep_for(100ms);
  std::lock_guard lock(mutex);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], std::make_pair(true, std::string("调用Close")));
  EXPECT_FALSE(ends[1].first);
  EXPECT_EQ(ends[1].second, "远程终端主动关闭");
}

}  // namespace
}  // namespace Corvane::Testing
