#pragma once
// The CorvaneRpc transports of the HTTP library as the parameter of one test suite: a running
// service end with a Toolbox, and connected clients whose registry holds a Peer. Both ends take
// part in every file transfer inside their roots, ServiceRoot() and ClientRoot().

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/http/rpc/WSCorvaneRpcClient.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/rpc/plugins/CorvaneRpcActionPlugin.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>

#include "core/FileTestSupport.h"
#include "rpc/TcpRpcFixture.h"
#include "support/WebSocketRpcEnd.h"

namespace Corvane::Testing {

enum class TransportKind { HttpUpgrade, WebSocket };

inline std::string_view Name(TransportKind kind) {
  return kind == TransportKind::HttpUpgrade ? "HttpUpgrade" : "WebSocket";
}

/// Roots for `config` and a plugin that permits every file transfer inside it.
inline void PermitTransfers(CorvaneConfig& config, const std::filesystem::path& root) {
  std::filesystem::create_directories(root);
  SetRootPath(config, root.string());
  auto plugin = std::make_shared<CorvaneRpcActionPlugin<ICorvaneRpc>>();
  plugin->SetFileTransfering([](ICorvaneRpc&, FileOperationEventArgs& e) { e.IsPermitOperation = true; });
  config.UsePlugin();
  config.PluginsManager()->Add(plugin);
}

class TransportUnderTest {
 public:
  virtual ~TransportUnderTest() = default;
  std::filesystem::path ServiceRoot() const { return m_folder / "service"; }
  std::filesystem::path ClientRoot() const { return m_folder / "client"; }
  /// A client connected and admitted.
  virtual std::shared_ptr<RpcActorForwarder> Connect() = 0;
  virtual void Reconnect(RpcActorForwarder& client) = 0;
  /// The service end of the client with this ID, or null.
  virtual std::shared_ptr<RpcActorForwarder> ServiceEnd(const std::string& id) = 0;
  virtual void CloseServiceEnd(const std::string& id) = 0;
  std::string IdOf(RpcActorForwarder& client) const { return client.RpcActor()->ID().value_or(""); }
  /// The container of the service end's configuration, watched without keeping it.
  virtual std::weak_ptr<IContainer> ServiceContainer() const = 0;

 private:
  TempFolder m_folder;  // first made, last gone
};

class HttpUpgradeTransport : public TransportUnderTest {
 public:
  std::shared_ptr<RpcActorForwarder> Connect() override {
    return m_host.Connected<HttpCorvaneRpcClient>(
        [this](CorvaneConfig& config) { PermitTransfers(config, ClientRoot()); });
  }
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
  std::weak_ptr<IContainer> ServiceContainer() const override {
    return m_host.Service->Config()->Container();
  }

 private:
  RpcServiceHost<HttpCorvaneRpcService> m_host{
      [this](CorvaneConfig& config) { PermitTransfers(config, ServiceRoot()); }};
};

class WebSocketTransport : public TransportUnderTest {
 public:
  WebSocketTransport() {
    SetListenIPHosts(*m_config, {IPHost("127.0.0.1", 0)});
    SetVerifyToken(*m_config, kToken);
    std::filesystem::create_directories(ServiceRoot());
    SetRootPath(*m_config, ServiceRoot().string());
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

  std::shared_ptr<RpcActorForwarder> Connect() override { return ConnectWith({}); }
  /// A client connected and admitted; `configure` may change its settings first.
  std::shared_ptr<WSCorvaneRpcClient> ConnectWith(const std::function<void(CorvaneConfig&)>& configure) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(
        *config, "ws://127.0.0.1:" + std::to_string(m_service->Monitors().front().EndPoint().Port) + "/rpc");
    SetVerifyToken(*config, kToken);
    ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Peer>(store); });
    PermitTransfers(*config, ClientRoot());
    if (configure) configure(*config);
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
    if (auto socket = ServiceSocket(id)) socket->Close("bye");
  }
  /// The service's WebSocket connection of the client with this ID, or null.
  std::shared_ptr<HttpSocketClient> ServiceSocket(const std::string& id) {
    auto connection = m_end->Find(id);
    return connection ? connection->Socket.lock() : nullptr;
  }
  std::weak_ptr<IContainer> ServiceContainer() const override { return m_config->Container(); }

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
