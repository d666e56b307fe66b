// JSON-RPC over WebSocket text frames: our client and service, a raw client that fragments and
// mixes in other frames, and a peer we did not write (python3-websockets) in both roles.

#include <gtest/gtest.h>

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketClient.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/jsonrpc/JsonRpcClient.h>

#include "WebRpcServers.h"
#include "core/FileTestSupport.h"
#include "http/HttpTestSupport.h"

namespace Corvane::Testing {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool PeerAvailable() {
  return RunCommand(std::string(kPython) + " -c 'import websockets; print(1)'") == "1\n";
}

std::string PeerScript() {
  return SourceDir() + "/support/jsonrpc_ws_peer.py";
}

/// A WebSocket client that keeps the text of every frame it receives.
struct RawClient {
  explicit RawClient(const std::string& url) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, url);
    Client->Setup(config);
    Client->Received().Add([this](WebSocketClient&, WSDataFrame& frame) {
      std::lock_guard lock(Mutex);
      Texts.push_back(ToText(frame));
    });
    Client->Connect(std::chrono::seconds(5));
  }
  ~RawClient() { Client->Dispose(); }

  /// One text message in `pieces`, with a ping between the first two fragments.
  void SendFragmented(const std::vector<std::string>& pieces) {
    ByteBlock block(1 << 16);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i == 1) AppendFrame(block, WSDataType::Ping, "", true);
      AppendFrame(block, i == 0 ? WSDataType::Text : WSDataType::Cont, pieces[i], i + 1 == pieces.size());
    }
    Client->DefaultSend(block.Span());
  }
  std::vector<std::string> Received() {
    std::lock_guard lock(Mutex);
    return Texts;
  }

  static void AppendFrame(ByteBlock& block, WSDataType opcode, std::string_view text, bool fin) {
    WSDataFrame frame;
    if (!text.empty()) AppendText(frame, text);
    frame.Opcode = opcode;
    frame.FIN = fin;
    frame.Mask = true;
    frame.MaskingKey = WSTools::NewMaskingKey();
    frame.Build(block);
  }

  std::shared_ptr<WebSocketClient> Client = std::make_shared<WebSocketClient>();
  std::mutex Mutex;
  std::vector<std::string> Texts;
};

struct JsonRpcWebSocket : ::testing::Test {
  JsonRpcWebSocket() {
    ConfigureRpcStore(*Config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
    Config->UsePlugin();
    UseWebSocket(*Config->PluginsManager())->SetCallback([this](ITcpClientBase&, WSDataFrameEventArgs& e) {
      std::lock_guard lock(Mutex);
      Unclaimed.push_back(ToText(*e.DataFrame));
    });
    UseJsonRpc(*Config->PluginsManager());
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Service = BuildWithHttpService(Config);
  }
  ~JsonRpcWebSocket() override { Service->Dispose(); }

  std::string Url() const {
    return "ws://127.0.0.1:" + std::to_string(Service->Monitors().front().EndPoint().Port) + "/ws";
  }
  std::vector<std::string> UnclaimedTexts() {
    std::lock_guard lock(Mutex);
    return Unclaimed;
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<HttpService> Service;
  std::mutex Mutex;
  std::vector<std::string> Unclaimed;  // frames that reached the switch's callback
};

std::shared_ptr<JsonRpcClient> WebSocketJsonRpcClient(const std::string& url) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, url);
  SetJRPT(*config, JRPT::Websocket);
  return BuildWithJsonRpcClient(config);
}

void ExpectRpcFailure(JsonRpcClient& client, const std::string& method, const std::string& message) {
  try {
    client.Invoke<int32_t>(method, InvokeOption::WaitInvoke);
    ADD_FAILURE() << method;
  } catch (const RpcException& e) {
    EXPECT_EQ(e.what(), message) << method;
  }
}

TEST_F(JsonRpcWebSocket, OurClientCallsOurServiceWithTextFrames) {
  auto client = WebSocketJsonRpcClient(Url());
  EXPECT_EQ(client->JRPT(), JRPT::Websocket);
  ASSERT_TRUE(client->Online());
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(client->Invoke<Point>("calculator.move", InvokeOption::WaitInvoke, Point{1, 2}, 3),
            (Point{4, 2}));
  std::vector<Task<std::string>> echoes;
  for (int i = 0; i < 6; ++i)
    echoes.push_back(client->InvokeAsync<std::string>("calculator.echo", InvokeOption::WaitInvoke,
                                                      "中文" + std::to_string(i)));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(echoes[i].Get(), "中文" + std::to_string(i));
  ExpectRpcFailure(*client, "calculator.nosuch", "函数未找到");
  ExpectRpcFailure(*client, "calculator.fail", "函数内部异常");

  const int touched = Calculator::Touched;
  client->Invoke("calculator.touch", InvokeOption::OnlySend);
  EXPECT_TRUE(WaitUntil([&] { return Calculator::Touched == touched + 1; }));
}

TEST_F(JsonRpcWebSocket, NotificationsRunAndGetNoReplyWhileIdsKeepTheirJsonType) {
  RawClient raw(Url());
  const int touched = Calculator::Touched;
  SendWithWS(*raw.Client, std::string_view(R"({"jsonrpc":"2.0","method":"calculator.touch","params":[]})"));
  SendWithWS(*raw.Client,
             std::string_view(R"({"jsonrpc":"2.0","method":"calculator.touch","params":[],"id":null})"));
  ASSERT_TRUE(WaitUntil([&] { return Calculator::Touched == touched + 2; }));
  SendWithWS(*raw.Client,
             std::string_view(R"({"jsonrpc":"2.0","method":"calculator.add","params":[1,2],"id":3})"));
  ASSERT_TRUE(WaitUntil([&] { return !raw.Received().empty(); }));
  EXPECT_EQ(raw.Received(), std::vector<std::string>{R"({"jsonrpc":"2.0","result":3,"id":3})"});
}

TEST_F(JsonRpcWebSocket, AFragmentedRequestIsJoinedAcrossAPing) {
  RawClient raw(Url());
  raw.SendFragmented(
      {R"({"jsonrpc":"2.0","meth)", R"(od":"calculator.echo","params":["分)", R"(片"],"id":"f"})"});
  ASSERT_TRUE(WaitUntil([&] { return !raw.Received().empty(); }));
  EXPECT_EQ(raw.Received(), std::vector<std::string>{R"({"jsonrpc":"2.0","result":"分片","id":"f"})"});
}

TEST_F(JsonRpcWebSocket, FramesThatAreNoRequestStayWithTheOtherPlugins) {
  RawClient raw(Url());
  const std::string request = R"({"jsonrpc":"2.0","method":"calculator.add","params":[1,2],"id":"b"})";
  SendWithWS(*raw.Client, std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
  SendWithWS(*raw.Client, std::string_view("hello"));
  ASSERT_TRUE(WaitUntil([&] { return UnclaimedTexts().size() == 2; }));
  EXPECT_EQ(UnclaimedTexts(), (std::vector<std::string>{request, "hello"}));
  // The request text that follows is still answered, so nothing stayed pending.
  SendWithWS(*raw.Client, std::string_view(request));
  ASSERT_TRUE(WaitUntil([&] { return !raw.Received().empty(); }));
  EXPECT_EQ(raw.Received(), std::vector<std::string>{R"({"jsonrpc":"2.0","result":3,"id":"b"})"});
}

TEST_F(JsonRpcWebSocket, APeerWeDidNotWriteCallsOurService) {
  if (!PeerAvailable()) GTEST_SKIP() << "python3-websockets is not installed";
  const std::string output =
      RunCommand(std::string(kPython) + " " + PeerScript() + " client " + Url() + " 2>&1");
  EXPECT_EQ(output,
            "{\"jsonrpc\":\"2.0\",\"result\":5,\"id\":7}\n"
            "{\"jsonrpc\":\"2.0\",\"result\":\"分片\",\"id\":\"f\"}\n"
            "{\"jsonrpc\":\"2.0\",\"result\":5,\"id\":8}\n");
}

TEST(JsonRpcWebSocketPeer, OurClientCallsAPeerWeDidNotWrite) {
  if (!PeerAvailable()) GTEST_SKIP() << "python3-websockets is not installed";
  PortChild server({kPython, PeerScript(), "server"});
  ASSERT_GT(server.Port(), 0);
  auto client = WebSocketJsonRpcClient("ws://127.0.0.1:" + std::to_string(server.Port()) + "/rpc");
  // The peer sends a binary look-alike first and then the sum in fragments, under a numeric id.
  EXPECT_EQ(client->Invoke<int32_t>("peer.add", InvokeOption::WaitInvoke, 20, 22), 42);
  EXPECT_EQ(client->Invoke<int32_t>("peer.add", InvokeOption::WaitInvoke, 1, 1), 2);
  ExpectRpcFailure(*client, "peer.other", "no such");
  client->Close();
}

}  // namespace
}  // namespace Corvane::Testing
