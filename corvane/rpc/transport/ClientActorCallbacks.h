#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <corvane/rpc/actor/RpcActorCallbacks.h>
#include <corvane/rpc/events/ProtocolDataEventArgs.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/plugins/ICorvaneRpcPlugin.h>
#include <corvane/rpc/transport/RpcEventFunnel.h>

namespace Corvane {

class MethodInstance;

/// The callbacks of a connecting end's actor, whatever carries its frames: the actor's output
/// goes to the client's SendFrame, its close to the client's Close, the methods it executes come
/// from the client's GetInvokeMethod, and each event is raised to the client's RPC plugins and
/// then, unless one stopped the chain, to the client's own handler of the same name
/// (OnHandshaked, OnReceived, OnRouting, OnFileTransfering, OnFileTransfered,
/// OnStreamTransfering, OnStreamTransfered).
///
/// Every callback reaches the client weakly and does nothing once it is gone. A client whose
/// handlers are not public befriends ClientActorCallbacks<itself>.
///
///   actor->SetCaller(weak);
///   actor->SetCallbacks(ClientActorCallbacks<TcpCorvaneRpcClient>::For(weak));
template <class TClient>
class ClientActorCallbacks {
 public:
  static RpcActorCallbacks For(const std::weak_ptr<TClient>& weak) {
    RpcActorCallbacks callbacks;
    callbacks.OutputSend = [weak](Corvane::RpcActor&, const RpcActorCallbacks::Segments& segments) {
      if (auto self = weak.lock()) self->SendFrame(segments);
    };
    callbacks.OnClose = [weak](Corvane::RpcActor&, const std::string& message) {
      if (auto self = weak.lock()) self->Close(message);
    };
    callbacks.OnHandshaked = Funnel(weak, &ICorvaneRpcPlugin::OnHandshaked,
                                    &ICorvaneRpcPlugin::OnHandshakedAsync, &TClient::OnHandshaked);
    callbacks.OnReceived = [weak](Corvane::RpcActor&, const MessageBody& message) {
      auto self = weak.lock();
      if (!self) return;
      WithMessageBlock(message, [&](ByteBlock& block) {
        ProtocolDataEventArgs e(message.Protocol(), block);
        if (!RaiseRpcPlugins(*self, *self, &ICorvaneRpcPlugin::OnReceivedProtocolData,
                             &ICorvaneRpcPlugin::OnReceivedProtocolDataAsync, e))
          self->OnReceived(message.Protocol(), block);
      });
    };
    callbacks.OnRouting =
        Funnel(weak, &ICorvaneRpcPlugin::OnRouting, &ICorvaneRpcPlugin::OnRoutingAsync, &TClient::OnRouting);
    callbacks.OnFileTransfering =
        Funnel(weak, &ICorvaneRpcPlugin::OnFileTransfering, &ICorvaneRpcPlugin::OnFileTransferingAsync,
               &TClient::OnFileTransfering);
    callbacks.OnFileTransfered =
        Funnel(weak, &ICorvaneRpcPlugin::OnFileTransfered, &ICorvaneRpcPlugin::OnFileTransferedAsync,
               &TClient::OnFileTransfered);
    callbacks.OnStreamTransfering =
        Funnel(weak, &ICorvaneRpcPlugin::OnStreamTransfering, &ICorvaneRpcPlugin::OnStreamTransferingAsync,
               &TClient::OnStreamTransfering);
    callbacks.OnStreamTransfered =
        Funnel(weak, &ICorvaneRpcPlugin::OnStreamTransfered, &ICorvaneRpcPlugin::OnStreamTransferedAsync,
               &TClient::OnStreamTransfered);
    callbacks.GetInvokeMethod = [weak](const std::string& invokeKey) -> std::shared_ptr<MethodInstance> {
      auto self = weak.lock();
      return self ? self->GetInvokeMethod(invokeKey) : nullptr;
    };
    return callbacks;
  }

 private:
  template <class Args>
  static auto Funnel(std::weak_ptr<TClient> weak, void (ICorvaneRpcPlugin::*handler)(ICorvaneRpc&, Args&),
                     Task<void> (ICorvaneRpcPlugin::*twin)(ICorvaneRpc&, Args&),
                     void (TClient::*own)(Args&)) {
    return [weak = std::move(weak), handler, twin, own](Corvane::RpcActor&, Args& e) {
      auto self = weak.lock();
      if (!self) return;
      if (!RaiseRpcPlugins(*self, *self, handler, twin, e)) ((*self).*own)(e);
    };
  }
};

}  // namespace Corvane
