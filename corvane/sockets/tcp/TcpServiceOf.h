#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/interfaces/ITcpServiceOf.h>
#include <corvane/sockets/tcp/TcpServiceBase.h>

namespace Corvane {

/// A TCP service whose connections are TClient objects (SocketClient or a subclass), each made
/// by GetClientInstence and raising the service's events and hooks. Transports derive from it and
/// override the hooks; TcpService is the ready-made one.
///
/// Each event is raised only when it has subscribers, on the connection's own I/O loop, for
/// several connections at once. A Connecting or Connected handler that throws fails that
/// connection's set-up ("接收新连接错误" is logged; a registered connection breaks out); a
/// Disconnecting or Disconnected handler that throws is logged and the close goes on.
template <class TClient>
class TcpServiceOf : public TcpServiceBase, public virtual ITcpServiceOf<TClient> {
  static_assert(std::is_base_of_v<SocketClient, TClient>,
                "the connections of a TCP service are SocketClients");

 public:
  using ConnectedEvent = typename ITcpServiceOf<TClient>::ConnectedEvent;
  using ConnectingEvent = typename ITcpServiceOf<TClient>::ConnectingEvent;
  using DisconnectEvent = typename ITcpServiceOf<TClient>::DisconnectEvent;
  using TcpServiceBase::Setup;

  ConnectedEvent& Connected() override { return m_connected; }
  ConnectingEvent& Connecting() override { return m_connecting; }
  DisconnectEvent& Disconnected() override { return m_disconnected; }
  /// Raised when a registered connection begins to close (Close, Dispose, Clear, Stop).
  DisconnectEvent& Disconnecting() { return m_disconnecting; }

  bool TryGetSocketClient(const std::string& id, std::shared_ptr<TClient>& client) const override {
    return SocketClients().TryGetSocketClient(id, client);
  }
  /// The registered connections now.
  std::vector<std::shared_ptr<TClient>> GetClients() const {
    std::vector<std::shared_ptr<TClient>> clients;
    for (auto& client : SocketClients().GetClients()) {
      if (auto typed = std::dynamic_pointer_cast<TClient>(client)) clients.push_back(std::move(typed));
    }
    return clients;
  }

  /// TcpServiceBase::Setup, and TClient is made transient in the configuration's container unless
  /// it is registered there already.
  IService& Setup(std::shared_ptr<CorvaneConfig> config) override {
    TcpServiceBase::Setup(config);
    if (config && config->Container() && !IsRegistered<TClient>(*config->Container()))
      RegisterTransient<TClient, TClient>(*config->Container());
    return *this;
  }

 protected:
  virtual void OnConnecting(TClient& client, OperationEventArgs& e) {
    if (!m_connecting.Empty()) m_connecting.Invoke(client, e);
  }
  virtual void OnConnected(TClient& client, MsgEventArgs& e) {
    if (!m_connected.Empty()) m_connected.Invoke(client, e);
  }
  virtual void OnDisconnecting(TClient& client, DisconnectEventArgs& e) {
    if (!m_disconnecting.Empty()) m_disconnecting.Invoke(client, e);
  }
  virtual void OnDisconnected(TClient& client, DisconnectEventArgs& e) {
    if (!m_disconnected.Empty()) m_disconnected.Invoke(client, e);
  }
  /// Each message of every connection, after the connection's own handling; nothing here.
  virtual void OnReceived(TClient& /*client*/, ByteBlock* /*byteBlock*/, IRequestInfo* /*requestInfo*/) {}
  /// The connection object for an accepted socket, from the configuration's container.
  virtual std::shared_ptr<TClient> GetClientInstence() {
    auto config = Config();
    if (!config || !config->Container()) throw ArgumentNullException("配置文件为空");
    return Resolve<TClient>(*config->Container());
  }

  std::shared_ptr<SocketClient> CreateClient() final { return GetClientInstence(); }
  void OnClientConnecting(SocketClient& client, OperationEventArgs& e) final { OnConnecting(As(client), e); }
  void OnClientConnected(SocketClient& client, MsgEventArgs& e) final { OnConnected(As(client), e); }
  void OnClientDisconnecting(SocketClient& client, DisconnectEventArgs& e) final {
    OnDisconnecting(As(client), e);
  }
  void OnClientDisconnected(SocketClient& client, DisconnectEventArgs& e) final {
    OnDisconnected(As(client), e);
  }
  void OnClientReceivedData(SocketClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo) final {
    OnReceived(As(client), byteBlock, requestInfo);
  }

 private:
  static TClient& As(SocketClient& client) {
    if constexpr (std::is_same_v<TClient, SocketClient>) {
      return client;
    } else {
      auto* typed = dynamic_cast<TClient*>(&client);
      if (!typed) throw InvalidCastException("连接不是该服务所接受的类型。");
      return *typed;
    }
  }

  ConnectedEvent m_connected;
  ConnectingEvent m_connecting;
  DisconnectEvent m_disconnected;
  DisconnectEvent m_disconnecting;
};

}  // namespace Corvane
