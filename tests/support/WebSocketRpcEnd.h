#pragma once
// The service end of CorvaneRpc over WebSocket, which the framework does not have: a WebSocket
// plugin on an HTTP service that gives each handshaked connection a service-end RpcActor. Each
// whole binary message (joined from its fragments) is one frame body for the actor; each frame
// of the actor leaves as one binary message. Handshakes are admitted when their token matches
// "VerifyToken" of the service's configuration; every file transfer inside its root ("RootPath"
// of that configuration) is permitted.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/service/HttpSocketClient.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/routing/RpcActorGroup.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transport/CorvaneRpcParser.h>
#include <corvane/rpc/transport/RpcActorForwarder.h>

namespace Corvane::Testing {

class WebSocketRpcEnd : public WebSocketPluginBase<HttpSocketClient>,
                        public CorvaneRpcParser,
                        public std::enable_shared_from_this<WebSocketRpcEnd> {
 public:
  /// One WebSocket connection with its actor; the Caller that the service's methods see.
  class Connection : public RpcActorForwarder {
   public:
    std::shared_ptr<Corvane::RpcActor> RpcActor() const override { return Actor; }
    std::shared_ptr<ILog> Logger() const override { return Actor->Logger(); }
    void Dispose() override {
      if (Actor) Actor->Dispose();
    }
    std::weak_ptr<HttpSocketClient> Socket;
    std::shared_ptr<Corvane::RpcActor> Actor;
    std::vector<uint8_t> Pending;  // fragments of the message being received
  };

  static std::shared_ptr<WebSocketRpcEnd> Create(const std::shared_ptr<CorvaneConfig>& config) {
    auto plugin = std::shared_ptr<WebSocketRpcEnd>(new WebSocketRpcEnd());
    std::weak_ptr<WebSocketRpcEnd> weak = plugin;
    plugin->m_group.Config = config;
    plugin->m_group.RpcStore = plugin->JoinRpcStore(*config, "WebSocketRpcEnd", plugin);
    auto& callbacks = plugin->m_group.Callbacks;
    // The configuration holds this plugin through its plugin manager: held weakly here.
    std::weak_ptr<CorvaneConfig> weakConfig = config;
    callbacks.OnHandshaking = [weakConfig](Corvane::RpcActor&, VerifyOptionEventArgs& e) {
      auto config = weakConfig.lock();
      e.IsPermitOperation =
          config &&
          VerifyTokenMatches(e.Token(), config->GetValue(CorvaneRpcConfigExtensions::VerifyTokenProperty()));
      if (!e.IsPermitOperation) e.Message = "Token不受理";
    };
    callbacks.OnFileTransfering = [](Corvane::RpcActor&, FileOperationEventArgs& e) {
      e.IsPermitOperation = true;
    };
    callbacks.GetInvokeMethod = [weak](const std::string& key) -> std::shared_ptr<MethodInstance> {
      auto self = weak.lock();
      return self ? self->GetInvokeMethod(key) : nullptr;
    };
    callbacks.OnFindRpcActor = [weak](const std::string& id) -> std::shared_ptr<Corvane::RpcActor> {
      auto self = weak.lock();
      auto connection = self ? self->Find(id) : nullptr;
      return connection && connection->Actor->IsHandshaked() ? connection->Actor : nullptr;
    };
    return plugin;
  }

  /// The connection whose actor has this ID, or null.
  std::shared_ptr<Connection> Find(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    for (const auto& [socket, connection] : m_connections)
      if (connection->Actor->ID() == id) return connection;
    return nullptr;
  }

  using WebSocketPluginBase<HttpSocketClient>::OnHandshaked;
  void OnHandshaked(HttpSocketClient& client, HttpContextEventArgs& e) override {
    auto connection = std::make_shared<Connection>();
    connection->Socket = std::dynamic_pointer_cast<HttpSocketClient>(client.shared_from_this());
    connection->Actor = m_group.CreateRpcActor(connection);
    connection->Actor->SetID(client.ID());
    RpcActorCallbacks callbacks = connection->Actor->Callbacks();
    std::weak_ptr<Connection> weak = connection;
    callbacks.OutputSend = [weak](Corvane::RpcActor&, const RpcActorCallbacks::Segments& segments) {
      auto self = weak.lock();
      auto socket = self ? self->Socket.lock() : nullptr;
      if (!socket) return;
      std::vector<uint8_t> message(segments[0].begin(), segments[0].end());
      message.insert(message.end(), segments[1].begin(), segments[1].end());
      SendWithWS(*socket, std::span<const uint8_t>(message));
    };
    callbacks.OnClose = [weak](Corvane::RpcActor&, const std::string& message) {
      auto self = weak.lock();
      if (auto socket = self ? self->Socket.lock() : nullptr) socket->Close(message);
    };
    connection->Actor->SetCallbacks(std::move(callbacks));
    {
      std::lock_guard lock(m_mutex);
      m_connections[&client] = connection;
    }
    WebSocketPluginBase<HttpSocketClient>::OnHandshaked(client, e);
  }

  using WebSocketPluginBase<HttpSocketClient>::OnHandleWSDataFrame;
  void OnHandleWSDataFrame(HttpSocketClient& client, WSDataFrameEventArgs& e) override {
    const auto& frame = *e.DataFrame;
    if (frame.Opcode != WSDataType::Binary && frame.Opcode != WSDataType::Cont) return;
    e.Handled = true;
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(m_mutex);
      auto found = m_connections.find(&client);
      if (found == m_connections.end()) return;
      connection = found->second;
    }
    if (frame.Opcode == WSDataType::Binary) connection->Pending.clear();
    const auto payload = frame.Payload();
    connection->Pending.insert(connection->Pending.end(), payload.begin(), payload.end());
    if (!frame.FIN) return;
    auto message = std::move(connection->Pending);
    connection->Pending.clear();
    if (message.size() >= 2) connection->Actor->InputReceivedData(message);
  }

  using WebSocketPluginBase<HttpSocketClient>::OnDisconnected;
  void OnDisconnected(HttpSocketClient& client, DisconnectEventArgs& e) override {
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(m_mutex);
      auto found = m_connections.find(&client);
      if (found != m_connections.end()) {
        connection = found->second;
        m_connections.erase(found);
      }
    }
    if (connection) {
      connection->Actor->Close(e.Message);
      connection->Actor->Dispose();
    }
    WebSocketPluginBase<HttpSocketClient>::OnDisconnected(client, e);
  }

  void Dispose() override {
    LeaveRpcStore();
    // The configuration holds this plugin through its plugin manager, and each connection's actor
    // holds the configuration: let go of both, so that the service's end frees them.
    std::map<const HttpSocketClient*, std::shared_ptr<Connection>> connections;
    {
      std::lock_guard lock(m_mutex);
      connections.swap(m_connections);
    }
    for (const auto& [socket, connection] : connections) connection->Actor->Dispose();
    m_group.Config.reset();
    WebSocketPluginBase<HttpSocketClient>::Dispose();
  }

 private:
  WebSocketRpcEnd() = default;

  RpcActorGroup m_group;
  mutable std::mutex m_mutex;
  std::map<const HttpSocketClient*, std::shared_ptr<Connection>> m_connections;
};

}  // namespace Corvane::Testing
