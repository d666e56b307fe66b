// Our own WebSocket client against our own WebSocket service: the switch, refusals, close and
// ping handling, and the heartbeat.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/logging/LoggerBase.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSCommandLinePlugin.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketClient.h>
#include <corvane/http/websocket/WebSocketHeartbeatPlugin.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "core/FileTestSupport.h"

namespace Corvane {
namespace {

using Testing::WaitUntil;

/// Records the frames and handshakes the service side sees; may refuse handshakes.
class ServiceRecorder : public WebSocketPluginBase<ITcpClientBase> {
 public:
  using WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame;
  using WebSocketPluginBase<ITcpClientBase>::OnHandshaking;
  using WebSocketPluginBase<ITcpClientBase>::OnClosing;

  void OnHandshaking(ITcpClientBase& /*client*/, HttpContextEventArgs& e) override {
    if (Refuse) e.IsPermitOperation = false;
  }
  void OnHandleWSDataFrame(ITcpClientBase& /*client*/, WSDataFrameEventArgs& e) override {
    std::lock_guard lock(Mutex);
    Frames.push_back(e.DataFrame);
    e.Handled = HandleAll;
  }
  void OnClosing(ITcpClientBase& /*client*/, MsgEventArgs& e) override {
    std::lock_guard lock(Mutex);
    Closings.push_back(e.Message);
  }
  size_t Count(WSDataType opcode) {
    std::lock_guard lock(Mutex);
    size_t count = 0;
    for (const auto& frame : Frames) count += frame->Opcode == opcode ? 1 : 0;
    return count;
  }

  std::atomic<bool> Refuse{false};
  bool HandleAll = true;
  std::mutex Mutex;
  std::vector<std::shared_ptr<WSDataFrame>> Frames;
  std::vector<std::string> Closings;
};

struct WebSocketHost {
  explicit WebSocketHost(const std::function<void(WebSocketServerPlugin&)>& configure = {}) {
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Config->UsePlugin();
    auto plugin = UseWebSocket(*Config->PluginsManager());
    if (configure) configure(*plugin);
    Config->PluginsManager()->Add(Recorder);
    UseWebSocketHeartbeat(*Config->PluginsManager());
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    Service = BuildWithHttpService(Config);
  }
  ~WebSocketHost() { Service->Dispose(); }

  std::string Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(Service->Monitors().front().EndPoint().Port) + path;
  }
  std::shared_ptr<WebSocketClient> NewClient(
      const std::string& path = "/ws", const std::function<void(CorvaneConfig&)>& configure = {}) const {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, Url(path));
    if (configure) configure(*config);
    auto client = std::make_shared<WebSocketClient>();
    client->Setup(config);
    return client;
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<ServiceRecorder> Recorder = std::make_shared<ServiceRecorder>();
  std::shared_ptr<HttpService> Service;
};

TEST(WebSocketServiceTests, SwitchesOnTheUrlInAnyCaseAndAConnectAfterwardsDoesNothing) {
  WebSocketHost host;
  auto client = host.NewClient("/WS");
  client->Connect(std::chrono::seconds(3));
  ASSERT_TRUE(GetHandshaked(*client));
  client->Connect(std::chrono::seconds(3));
  SendWithWS(*client, "one");
  SendWithWS(*client, std::string_view("two"));
  ASSERT_TRUE(WaitUntil([&] { return host.Recorder->Count(WSDataType::Text) == 2; }));
  std::lock_guard lock(host.Recorder->Mutex);
  EXPECT_EQ(ToText(*host.Recorder->Frames[0]), "one");
  EXPECT_EQ(host.Recorder->Frames.size(), 2u);
}

TEST(WebSocketServiceTests, ARefusedHandshakeIsAnswered403AndAnUpgradeWithoutKeyIsClosedUnanswered) {
  WebSocketHost host;
  host.Recorder->Refuse = true;
  auto client = host.NewClient();
  try {
    client->Connect(std::chrono::seconds(3));
    FAIL() << "the handshake was refused";
  } catch (const WebSocketConnectException& error) {
    EXPECT_NE(std::string(error.what()).find("Forbidden"), std::string::npos);
    EXPECT_EQ(error.Context()->Response()->StatusCode(), "403");
  }
  EXPECT_FALSE(GetHandshaked(*client));
  EXPECT_TRUE(WaitUntil([&] { return !client->Online(); }));

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(host.Service->Monitors().front().EndPoint().Port));
  auto http = BuildWithHttpClient(config);
  HttpRequest request;
  AsGet(request).SetUrl("/ws");
  SetHeader(request, "upgrade", "websocket");
  SetHeader(request, "connection", "upgrade");
  EXPECT_ANY_THROW(http->Request(request, false, std::chrono::seconds(3)));
}

TEST(WebSocketServiceTests, ACloseIsEchoedWithItsCodeAndItsTextReported) {
  // 300 bytes of three-byte characters: the text is cut to 123 bytes, between characters.
  std::string longText;
  for (int i = 0; i < 100; ++i) longText += "中";
  struct Case {
    std::string Name;
    std::function<bool(WebSocketClient&)> Send;
    std::vector<uint8_t> Echo;
    std::string Reported;
  };
  const std::vector<Case> cases = {
      {"code and text",
       [&](WebSocketClient& client) { return CloseWithWS(client, 4001, longText); },
       {0x0F, 0xA1},
       longText.substr(0, 123 - 123 % 3)},
      // A peer that sends the text alone: its first bytes are no code, so none of them goes back.
      {"text alone",
       [](WebSocketClient& client) {
         WSDataFrame frame;
         AppendText(frame, "bye").Opcode = WSDataType::Close;
         SendWithWS(client, frame);
         return true;
       },
       {0x03, 0xE8},
       "bye"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WebSocketHost host;
    auto client = host.NewClient();
    std::mutex mutex;
    std::vector<uint8_t> echoed;
    client->Received().Add([&](WebSocketClient&, WSDataFrame& frame) {
      if (frame.Opcode != WSDataType::Close) return;
      std::lock_guard lock(mutex);
      echoed.assign(frame.Payload().begin(), frame.Payload().end());
    });
    client->Connect(std::chrono::seconds(3));
    ASSERT_TRUE(c.Send(*client));
    ASSERT_TRUE(WaitUntil([&] { return !client->Online(); }));
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(echoed, c.Echo);
    }
    std::lock_guard lock(host.Recorder->Mutex);
    ASSERT_EQ(host.Recorder->Closings.size(), 1u);
    EXPECT_EQ(host.Recorder->Closings[0], c.Reported);
  }
}

TEST(WebSocketServiceTests, WithoutAutoCloseACloseFrameReachesThePlugins) {
  WebSocketHost host([](WebSocketServerPlugin& plugin) { plugin.NoAutoClose(); });
  auto client = host.NewClient();
  client->Connect(std::chrono::seconds(3));
  CloseWithWS(*client, "bye");
  ASSERT_TRUE(WaitUntil([&] { return host.Recorder->Count(WSDataType::Close) == 1; }));
  EXPECT_TRUE(client->Online());
}

TEST(WebSocketServiceTests, PingsAreAnsweredWithTheirPayloadOnlyWithAutoPong) {
  for (bool autoPong : {false, true}) {
    WebSocketHost host([autoPong](WebSocketServerPlugin& plugin) {
      if (autoPong) plugin.UseAutoPong();
    });
    auto client = host.NewClient();
    std::atomic<int> pongs{0};
    client->Received().Add([&](WebSocketClient&, WSDataFrame& frame) {
      if (frame.Opcode == WSDataType::Pong && ToText(frame) == "xyz") ++pongs;
    });
    client->Connect(std::chrono::seconds(3));
    WSDataFrame ping;
    AppendText(ping, "xyz").Opcode = WSDataType::Ping;
    SendWithWS(*client, ping);
    SendWithWS(*client, "after");
    ASSERT_TRUE(WaitUntil([&] { return host.Recorder->Count(WSDataType::Text) == 1; }));
    if (autoPong) {
      EXPECT_TRUE(WaitUntil([&] { return pongs == 1; }));
      EXPECT_EQ(host.Recorder->Count(WSDataType::Ping), 0u);
    } else {
      EXPECT_EQ(pongs, 0);
      EXPECT_EQ(host.Recorder->Count(WSDataType::Ping), 1u);
    }
  }
}

TEST(WebSocketServiceTests, FragmentsLeaveInOrderAndNoFrameFallsBetweenThem) {
  WebSocketHost host;
  auto client = host.NewClient();
  client->Connect(std::chrono::seconds(3));
  std::vector<uint8_t> bytes(10);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  std::vector<Task<void>> sends;
  for (int round = 0; round < 20; ++round) {
    sends.push_back(SubSendWithWSAsync(*client, bytes, 4));
    sends.push_back(SendWithWSAsync(*client, std::string_view("single")));
  }
  for (auto& send : sends) send.Get();
  ASSERT_TRUE(WaitUntil([&] { return host.Recorder->Count(WSDataType::Text) == 20; }));
  std::lock_guard lock(host.Recorder->Mutex);
  ASSERT_EQ(host.Recorder->Frames.size(), 80u);
  for (size_t i = 0; i < host.Recorder->Frames.size(); i += 4) {
    const auto& frames = host.Recorder->Frames;
    EXPECT_EQ(frames[i]->Opcode, WSDataType::Binary);
    EXPECT_EQ(frames[i + 1]->Opcode, WSDataType::Cont);
    EXPECT_EQ(frames[i + 2]->Opcode, WSDataType::Cont);
    EXPECT_TRUE(frames[i + 2]->FIN);
    EXPECT_FALSE(frames[i]->FIN || frames[i + 1]->FIN);
    EXPECT_EQ(frames[i + 2]->Payload().size(), 2u);
    EXPECT_EQ(frames[i + 3]->Opcode, WSDataType::Text);
  }
}

TEST(WebSocketServiceTests, TheHeartbeatPingsFromTheClientUntilItDisconnects) {
  WebSocketHost host;
  auto client = host.NewClient("/ws", [](CorvaneConfig& config) {
    config.UsePlugin();
    UseWebSocketHeartbeat(*config.PluginsManager())->Tick(std::chrono::milliseconds(50));
  });
  client->Connect(std::chrono::seconds(3));
  ASSERT_TRUE(WaitUntil([&] { return host.Recorder->Count(WSDataType::Ping) >= 3; }));
  client->Close();
  const size_t pings = host.Recorder->Count(WSDataType::Ping);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(host.Recorder->Count(WSDataType::Ping), pings + 1);
}

/// Counts the failures it is given.
class CountingLog : public LoggerBase {
 public:
  std::atomic<int> Errors{0};

 protected:
  void WriteLog(LogType logType, const void*, const std::string&, const std::exception_ptr&) override {
    if (logType == LogType::Error) ++Errors;
  }
};

class Calculator : public WSCommandLinePlugin {
 public:
  explicit Calculator(std::shared_ptr<ILog> logger) : WSCommandLinePlugin(std::move(logger)) {
    AddCommand("SumCommand", &Calculator::SumCommand);
    AddCommand("WhoCommand", &Calculator::WhoCommand);
    AddCommand("FailCommand", &Calculator::FailCommand);
  }
  int32_t SumCommand(int32_t a, int32_t b) { return a + b; }
  std::string WhoCommand(ITcpClientBase& client, std::string name) {
    return name + (client.IsClient() ? "@client" : "@service");
  }
  int32_t FailCommand() { throw InvalidOperationException("算不了"); }
};

TEST(WebSocketServiceTests, TextCommandsRunOnWholeMessagesAndAnswerOrLog) {
  auto log = std::make_shared<CountingLog>();
  WebSocketHost host;
  host.Config->PluginsManager()->Add(std::make_shared<Calculator>(log));
  auto client = host.NewClient();
  std::mutex mutex;
  std::vector<std::string> replies;
  client->Received().Add([&](WebSocketClient&, WSDataFrame& frame) {
    std::lock_guard lock(mutex);
    if (frame.Opcode == WSDataType::Text) replies.push_back(ToText(frame));
  });
  client->Connect(std::chrono::seconds(3));
  host.Recorder->HandleAll = false;

  SendWithWS(*client, "Sum 1 2");
  SendWithWS(*client, "Who me");
  SendWithWS(*client, "Fail");
  SendWithWS(*client, "sum 1 2");  // no command: keys are case-sensitive
  SendWithWS(*client, "Sum 1");    // too few words: logged, not answered
  // One message in two fragments runs once, on the whole text.
  ByteBlock fragments(64);
  const std::string first = "Sum 20";
  const std::string second = " 22";
  WSDataFrame head;
  head.Opcode = WSDataType::Text;
  head.Mask = true;
  head.MaskingKey = WSTools::NewMaskingKey();
  WSTools::Build(fragments, head, std::span(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
  WSDataFrame tail = head;
  tail.Opcode = WSDataType::Cont;
  tail.FIN = true;
  WSTools::Build(fragments, tail, std::span(reinterpret_cast<const uint8_t*>(second.data()), second.size()));
  client->DefaultSend(fragments.Span());

  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return replies.size() == 4;
  }));
  EXPECT_TRUE(WaitUntil([&] { return log->Errors == 1; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(replies, (std::vector<std::string>{"3", "me@service", "算不了", "42"}));
}

}  // namespace
}  // namespace Corvane
