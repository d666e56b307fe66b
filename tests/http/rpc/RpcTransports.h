#pragma once
// The CorvaneRpc transports of the HTTP library as the parameter of one test suite: a running
// service end with a Toolbox, and connected clients whose registry holds a Peer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/http/rpc/WSCorvaneRpcClient.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>

#include "rpc/TcpRpcFixture.h"
#include "support/WebSocketRpcEnd.h"

namespace Corvane::Testing {

enum class TransportKind { HttpUpgrade, WebSocket };

inline std::string_view Name(TransportKind kind) {
  return kind == TransportKind::HttpUpgrade ? "HttpUpgrade" : "WebSocket";
}

class TransportUnderTest {
 public:
  virtual ~TransportUnderTest() = default;
  /// A client connected and admitted.
  virtual std::shared_ptr<RpcActorForwarder> Connect() = 0;
  virtual void Reconnect(RpcActorForwarder& client) = 0;
  /// The service end of the client with this ID, or null.
  virtual std::shared_ptr<RpcActorForwarder> ServiceEnd(const std::string& id) = 0;
  virtual void CloseServiceEnd(const std::string& id) = 0;
  std::string IdOf(RpcActorForwarder& client) const { return client.RpcActor()->ID().value_or(""); }
};

class HttpUpgradeTransport : public TransportUnderTest {
 public:
  std::shared_ptr<RpcActorForwarder> Connect() override { return m_host.Connected<HttpCorvaneRpcClient>(); }
  void Reconnect(RpcActorForwarder& client) override {
    dynamic_cast<HttpCorvaneRpcClient&>(client).Connect(kConnectTimeout);
  }
  std::shared_ptr<RpcActorForwarder> ServiceEnd(const std::string& id) override {
    std::shared_ptr<HttpCorvaneRpcSocketClient> connection;
    return m_host.Service->TryGetSocketClient(id, connection) ? connection : nullptr;
  }
  void CloseServiceEnd(const std::string& id) override {
    std::shared_ptr<HttpCorvaneRpcSocketClient> connection;
    if (m_host.Service->TryGetSocketClient(id, connection)) connection->Close("bye");
  }

 private:
  RpcServiceHost<HttpCorvaneRpcService> m_host;
};

class WebSocketTransport : public TransportUnderTest {
 public:
  WebSocketTransport() {
    SetListenIPHosts(*m_config, {IPHost("127.0.0.1", 0)});
    SetVerifyToken(*m_config, kToken);
    ConfigureRpcStore(*m_config, [this](RpcStore& store) { RegisterServer<Toolbox>(store, m_tools); });
    m_config->UsePlugin();
    UseWebSocket(*m_config->PluginsManager())->SetWSUrl("/rpc");
    m_end = WebSocketRpcEnd::Create(m_config);
    m_config->PluginsManager()->Add(m_end);
    m_service = BuildWithHttpService(m_config);
  }
  ~WebSocketTransport() override {
    m_service->Dispose();
    // A disposed service raises no disconnect for its plugins, so the end lets go of its actors here.
    m_end->Dispose();
  }

  std::shared_ptr<RpcActorForwarder> Connect() override {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(
        *config, "ws://127.0.0.1:" + std::to_string(m_service->Monitors().front().EndPoint().Port) + "/rpc");
    SetVerifyToken(*config, kToken);
    ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Peer>(store); });
    auto client = std::make_shared<WSCorvaneRpcClient>();
    client->Setup(config);
    client->Connect(kConnectTimeout);
    return client;
  }
  void Reconnect(RpcActorForwarder& client) override {
    dynamic_cast<WSCorvaneRpcClient&>(client).Connect(kConnectTimeout);
  }
  std::shared_ptr<RpcActorForwarder> ServiceEnd(const std::string& id) override { return m_end->Find(id); }
  void CloseServiceEnd(const std::string& id) override {
    auto connection = m_end->Find(id);
    if (auto socket = connection ? connection->Socket.lock() : nullptr) socket->Close("bye");
  }

 private:
  std::shared_ptr<Toolbox> m_tools = std::make_shared<Toolbox>();
  std::shared_ptr<CorvaneConfig> m_config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<WebSocketRpcEnd> m_end;
  std::shared_ptr<HttpService> m_service;
};

inline std::unique_ptr<TransportUnderTest> MakeTransport(TransportKind kind) {
  if (kind == TransportKind::HttpUpgrade) return std::make_unique<HttpUpgradeTransport>();
  return std::make_unique<WebSocketTransport>();
}

}  // namespace Corvane::Testing
