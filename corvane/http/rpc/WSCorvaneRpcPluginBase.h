#pragma once

#include <type_traits>

#include <corvane/core/Task.h>
#include <corvane/core/plugins/PluginBase.h>
#include <corvane/http/rpc/WSCorvaneRpcClient.h>
#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>

namespace Corvane {

/// Base of plugins for WSCorvaneRpcClient: override the typed handlers you need; the rest do
/// nothing (their Async twins return a completed task). The RPC events arrive with the client as
/// sender; "OnDisconnected" arrives with the client's WebSocket connection, and is handed to the
/// typed handler with the client that owns it. A sender of another type fails with
/// InvalidCastException, which the plugin manager logs before it goes on with the next plugin.
///
/// Handlers run on the thread that raised the event (the WebSocket's receive path for a break);
/// the event data lives only until the raise returns.
template <class TClient = WSCorvaneRpcClient>
class WSCorvaneRpcPluginBase : public PluginBase,
                               public std::conditional_t<std::is_same_v<TClient, ICorvaneRpc>,
                                                         detail::CorvaneRpcPluginHandlers<TClient>,
                                                         detail::CorvaneRpcPluginForwarders<TClient>>,
                               public virtual IDisconnectedPlguin {
 public:
  void OnDisconnected(ITcpClientBase& connection, DisconnectEventArgs& e) final {
    auto client = ClientOf(connection);
    OnDisconnected(detail::PluginSenderAs<TClient>(*client), e);
  }
  Task<void> OnDisconnectedAsync(ITcpClientBase& connection, DisconnectEventArgs& e) final {
    auto client = ClientOf(connection);
    return OnDisconnectedAsync(detail::PluginSenderAs<TClient>(*client), e);
  }
  virtual void OnDisconnected(TClient& /*client*/, DisconnectEventArgs& /*e*/) {}
  virtual Task<void> OnDisconnectedAsync(TClient& /*client*/, DisconnectEventArgs& /*e*/) {
    return CompletedTask();
  }

 protected:
  WSCorvaneRpcPluginBase() = default;

 private:
  static std::shared_ptr<WSCorvaneRpcClient> ClientOf(ITcpClientBase& connection) {
    auto client = WSCorvaneRpcClientOf(connection);
    if (!client) detail::PluginSenderAs<WSCorvaneRpcClient>(connection);  // throws for this sender
    return client;
  }
};

}  // namespace Corvane
