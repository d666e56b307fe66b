// Both roles of WebSocket against the python3-websockets package: fragments, pings and an orderly
// close, as a program we did not write speaks them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WebSocketClient.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "core/FileTestSupport.h"
#include "http/HttpTestSupport.h"

namespace Corvane {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string PeerScript() {
  return Testing::SourceDir() + "/support/ws_peer.py";
}

bool PeerAvailable() {
  return Testing::RunCommand(std::string(kPython) + " -c 'import websockets; print(1)'") == "1\n";
}

/// Collects the fragments of each connection's messages, as a WebSocket endpoint must.
class MessageJoiner {
 public:
  /// The whole message once `frame` ends one.
  std::optional<std::pair<WSDataType, std::vector<uint8_t>>> Take(const void* connection,
                                                                  const WSDataFrame& frame) {
    std::lock_guard lock(m_mutex);
    auto& pending = m_pending[connection];
    if (frame.Opcode != WSDataType::Cont) pending.first = frame.Opcode;
    const auto payload = frame.Payload();
    pending.second.insert(pending.second.end(), payload.begin(), payload.end());
    if (!frame.FIN) return std::nullopt;
    auto whole = std::move(pending);
    m_pending.erase(connection);
    return whole;
  }

 private:
  std::mutex m_mutex;
  std::map<const void*, std::pair<WSDataType, std::vector<uint8_t>>> m_pending;
};

/// Echoes every whole text or binary message.
class EchoPlugin : public WebSocketPluginBase<HttpSocketClient> {
 public:
  using WebSocketPluginBase<HttpSocketClient>::OnHandleWSDataFrame;
  void OnHandleWSDataFrame(HttpSocketClient& client, WSDataFrameEventArgs& e) override {
    const auto& frame = *e.DataFrame;
    if (frame.Opcode != WSDataType::Text && frame.Opcode != WSDataType::Binary &&
        frame.Opcode != WSDataType::Cont)
      return;
    e.Handled = true;
    auto message = m_joiner.Take(&client, frame);
    if (!message) return;
    WSDataFrame reply;
    AppendBinary(reply, message->second);
    reply.Opcode = message->first;
    SendWithWS(client, reply);
  }

 private:
  MessageJoiner m_joiner;
};

TEST(WebSocketPeerTests, ServesAPeerThatFragmentsPingsAndClosesInOrder) {
  if (!PeerAvailable()) GTEST_SKIP() << "python3-websockets is not installed";
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  config->UsePlugin();
  UseWebSocket(*config->PluginsManager())->UseAutoPong();
  config->PluginsManager()->Add(std::make_shared<EchoPlugin>());
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  auto service = BuildWithHttpService(config);
  const int port = service->Monitors().front().EndPoint().Port;

  const auto output = Testing::RunCommand(std::string(kPython) + " " + PeerScript() +
                                          " client ws://127.0.0.1:" + std::to_string(port) + "/ws 2>&1");
  EXPECT_EQ(output, "text True\nfragments True\nbinary True\nping True\nclose 1000\n");
  service->Dispose();
}

TEST(WebSocketPeerTests, TalksToAServerThatFragmentsPingsAndClosesInOrder) {
  if (!PeerAvailable()) GTEST_SKIP() << "python3-websockets is not installed";
  Testing::TempFolder folder;
  const auto results = (folder / "results.txt").string();
  Testing::PortChild server({kPython, PeerScript(), "server", results});
  ASSERT_GT(server.Port(), 0);

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "ws://127.0.0.1:" + std::to_string(server.Port()) + "/chat?room=1");
  auto client = std::make_shared<WebSocketClient>();
  client->Setup(config);

  std::mutex mutex;
  std::vector<std::string> messages;
  std::string closeText;
  MessageJoiner joiner;
  client->Received().Add([&](WebSocketClient& self, WSDataFrame& frame) {
    if (frame.Opcode == WSDataType::Ping) {
      PongWS(self, frame.Payload());
    } else if (frame.Opcode == WSDataType::Close) {
      {
        std::lock_guard lock(mutex);
        closeText = CloseMessageOf(frame.Payload());
      }
      CloseWithWS(self, "");
    } else if (auto message = joiner.Take(&self, frame)) {
      std::lock_guard lock(mutex);
      messages.emplace_back(message->second.begin(), message->second.end());
    }
  });
  client->Connect(std::chrono::seconds(5));
  ASSERT_TRUE(GetHandshaked(*client));
  ASSERT_TRUE(Testing::WaitUntil([&] {
    std::lock_guard lock(mutex);
    return messages.size() == 2;
  }));
  EXPECT_EQ(messages[0], "greet");
  EXPECT_EQ(messages[1], "abcdef");
  const std::string text = "joined message";
  SubSendWithWS(*client, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 4);
  EXPECT_TRUE(Testing::WaitUntil([&] { return !client->Online(); }));
  EXPECT_FALSE(GetHandshaked(*client));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(closeText, "bye");
  }
  EXPECT_TRUE(
      Testing::WaitUntil([&] { return Testing::ReadText(results).find("closed") != std::string::npos; }));
  EXPECT_EQ(Testing::ReadText(results), "pong True\nmessage True\nclosed 1000\n");
}

}  // namespace
}  // namespace Corvane
