#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/events/ProtocolDataEventArgs.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/plugins/ICorvaneRpcPlugin.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/routing/RpcActorGroup.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcSocketClient.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transport/CorvaneRpcServiceBase.h>
#include <corvane/rpc/transport/RpcEventFunnel.h>
#include <corvane/sockets/tcp/TcpServiceOf.h>

namespace Corvane {

class ITcpCorvaneRpcService : public virtual ITcpService, public virtual ICorvaneRpcService {};

/// The service end of CorvaneRpc over TCP: a TCP service whose connections (TClient, a
/// TcpCorvaneRpcSocketClient) each run a service-end actor made by one group, so that they share
/// this service's methods, registry and handlers.
///
///   auto service = std::make_shared<TcpCorvaneRpcService>();
///   auto config = std::make_shared<CorvaneConfig>();
///   SetListenIPHosts(*config, {IPHost(9100)});
///   SetVerifyToken(*config, token);
///   ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
///   service->Setup(config).Start();
///
/// A handshake is admitted when its token equals "VerifyToken" (handlers of "OnHandshaking" may
/// decide otherwise); a refused client hears "Token不受理" and is closed "验证超时" after
/// "VerifyTimeout". Relaying between clients is refused unless an "OnRouting" plugin or an
/// override of OnRouting permits it. The operations by ID reach admitted connections only.
///
/// Ownership: create it with std::make_shared; connections and their actors reach it weakly.
/// Threads: as TcpServiceOf. "OnHandshaking", "OnRouting" and "OnReceivedProtocolData" run on
/// the connection's receive path (their handlers must not wait for a reply on that connection);
/// "OnHandshaked" and the file events on the worker pool.
template <class TClient>
class TcpCorvaneRpcServiceOf : public TcpServiceOf<TClient>,
                               public CorvaneRpcServiceBase,
                               public virtual ITcpCorvaneRpcService {
  static_assert(std::is_base_of_v<TcpCorvaneRpcSocketClient, TClient>,
                "the connections of a CorvaneRpc service are TcpCorvaneRpcSocketClients");
  using Base = TcpServiceOf<TClient>;
  using Self = TcpCorvaneRpcServiceOf<TClient>;

 public:
  using Base::Send;
  using Base::SendAsync;
  using CorvaneRpcServiceBase::Send;
  using CorvaneRpcServiceBase::SendAsync;
  using ICorvaneRpcService::Invoke;
  using ICorvaneRpcService::InvokeAsync;

  /// The class name, under which the service joins its registry.
  virtual std::string ClassName() const { return "TcpCorvaneRpcService"; }
  /// The configuration's "VerifyToken".
  std::string VerifyToken() const {
    auto config = this->Config();
    return config ? config->GetValue(CorvaneRpcConfigExtensions::VerifyTokenProperty()) : std::string();
  }

  std::shared_ptr<Corvane::RpcActor> FindRpcActor(const std::string& id) const override {
    std::shared_ptr<TClient> client;
    if (!this->TryGetSocketClient(id, client)) return nullptr;
    auto actor = client->RpcActor();
    return actor && actor->IsHandshaked() ? actor : nullptr;
  }

  void Dispose() override { TcpServiceBase::Dispose(); }

 protected:
  using Base::OnReceived;

  /// A client asks to be admitted; IsPermitOperation holds the token check, and a handler may
  /// change it (and Message, the refusal text).
  virtual void OnHandshaking(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {}
  virtual void OnHandshaked(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {}
  /// A message under a number the engine does not handle; the block holds the whole body
  /// (protocol number first) and is recycled afterwards.
  virtual void OnReceived(TClient& /*client*/, int16_t /*protocol*/, ByteBlock& /*byteBlock*/) {}
  /// A record asks to be relayed to another client; set IsPermitOperation to allow it.
  virtual void OnRouting(TClient& /*client*/, PackageRouterEventArgs& /*e*/) {}
  /// A client asks this end to take a file or to serve one; set IsPermitOperation to allow it.
  virtual void OnFileTransfering(TClient& /*client*/, FileOperationEventArgs& /*e*/) {}
  /// A transfer this end served for `client` has ended.
  virtual void OnFileTransfered(TClient& /*client*/, FileTransferStatusEventArgs& /*e*/) {}
  /// A client offers a stream; accepted unless IsPermitOperation is cleared, it needs a Bucket.
  virtual void OnStreamTransfering(TClient& /*client*/, StreamOperationEventArgs& /*e*/) {}
  /// A stream of `client` that this end accepted or refused has ended.
  virtual void OnStreamTransfered(TClient& /*client*/, StreamStatusEventArgs& /*e*/) {}

  void LoadConfig(const std::shared_ptr<CorvaneConfig>& config) override {
    Base::LoadConfig(config);
    LeaveRpcStore();
    auto self = std::dynamic_pointer_cast<Self>(this->shared_from_this());
    auto store = JoinRpcStore(*config, ClassName(), self);
    std::lock_guard lock(m_groupMutex);
    m_group.Config = config;
    m_group.RpcStore = store;
    m_group.Callbacks = GroupCallbacks(self);
  }

  void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) override {
    CorvaneRpcParser::SetRpcStore(store);
    std::lock_guard lock(m_groupMutex);
    m_group.RpcStore = std::move(store);
  }

  void OnConnecting(TClient& client, OperationEventArgs& e) override {
    std::shared_ptr<Corvane::RpcActor> actor;
    {
      std::lock_guard lock(m_groupMutex);
      actor = m_group.CreateRpcActor(std::dynamic_pointer_cast<TClient>(client.shared_from_this()));
    }
    client.SetRpcActor(std::move(actor));
    Base::OnConnecting(client, e);
  }

  void Dispose(bool disposing) override {
    if (this->DisposedValue()) return;
    LeaveRpcStore();
    Base::Dispose(disposing);
  }

 private:
  /// Calls `handle` with the service and the connection of `actor`, while both are alive.
  template <class F>
  static void WithClient(const std::weak_ptr<Self>& weak, Corvane::RpcActor& actor, F&& handle) {
    auto service = weak.lock();
    auto client = std::dynamic_pointer_cast<TClient>(actor.Caller());
    if (service && client) handle(*service, *client);
  }

  /// An actor callback that raises the event to the plugins, then, unless one stopped the chain,
  /// to the service's own handler.
  template <class Args>
  static auto Funnel(std::weak_ptr<Self> weak, void (ICorvaneRpcPlugin::*handler)(ICorvaneRpc&, Args&),
                     Task<void> (ICorvaneRpcPlugin::*twin)(ICorvaneRpc&, Args&),
                     void (Self::*own)(TClient&, Args&)) {
    return [weak = std::move(weak), handler, twin, own](Corvane::RpcActor& actor, Args& e) {
      WithClient(weak, actor, [&](Self& service, TClient& client) {
        if (!RaiseRpcPlugins(service, client, handler, twin, e)) (service.*own)(client, e);
      });
    };
  }

  static RpcActorCallbacks GroupCallbacks(const std::shared_ptr<Self>& self) {
    std::weak_ptr<Self> weak = self;
    RpcActorCallbacks callbacks;
    callbacks.OnHandshaking = [weak](Corvane::RpcActor& actor, VerifyOptionEventArgs& e) {
      WithClient(weak, actor, [&](Self& service, TClient& client) {
        e.IsPermitOperation = VerifyTokenMatches(e.Token(), service.VerifyToken());
        if (!e.IsPermitOperation) e.Message = kTokenRefusedText;
        if (!RaiseRpcPlugins(service, client, &ICorvaneRpcPlugin::OnHandshaking,
                             &ICorvaneRpcPlugin::OnHandshakingAsync, e))
          service.OnHandshaking(client, e);
      });
    };
    callbacks.OnHandshaked = Funnel(weak, &ICorvaneRpcPlugin::OnHandshaked,
                                    &ICorvaneRpcPlugin::OnHandshakedAsync, &Self::OnHandshaked);
    callbacks.OnReceived = [weak](Corvane::RpcActor& actor, const MessageBody& message) {
      WithClient(weak, actor, [&](Self& service, TClient& client) {
        WithMessageBlock(message, [&](ByteBlock& block) {
          ProtocolDataEventArgs e(message.Protocol(), block);
          if (!RaiseRpcPlugins(service, client, &ICorvaneRpcPlugin::OnReceivedProtocolData,
                               &ICorvaneRpcPlugin::OnReceivedProtocolDataAsync, e))
            service.OnReceived(client, message.Protocol(), block);
        });
      });
    };
    callbacks.OnRouting =
        Funnel(weak, &ICorvaneRpcPlugin::OnRouting, &ICorvaneRpcPlugin::OnRoutingAsync, &Self::OnRouting);
    callbacks.OnFileTransfering =
        Funnel(weak, &ICorvaneRpcPlugin::OnFileTransfering, &ICorvaneRpcPlugin::OnFileTransferingAsync,
               &Self::OnFileTransfering);
    callbacks.OnFileTransfered = Funnel(weak, &ICorvaneRpcPlugin::OnFileTransfered,
                                        &ICorvaneRpcPlugin::OnFileTransferedAsync, &Self::OnFileTransfered);
    callbacks.OnStreamTransfering =
        Funnel(weak, &ICorvaneRpcPlugin::OnStreamTransfering, &ICorvaneRpcPlugin::OnStreamTransferingAsync,
               &Self::OnStreamTransfering);
    callbacks.OnStreamTransfered =
        Funnel(weak, &ICorvaneRpcPlugin::OnStreamTransfered, &ICorvaneRpcPlugin::OnStreamTransferedAsync,
               &Self::OnStreamTransfered);
    callbacks.GetInvokeMethod = [weak](const std::string& invokeKey) -> std::shared_ptr<MethodInstance> {
      auto service = weak.lock();
      return service ? service->GetInvokeMethod(invokeKey) : nullptr;
    };
    callbacks.OnFindRpcActor = [weak](const std::string& id) -> std::shared_ptr<Corvane::RpcActor> {
      auto service = weak.lock();
      return service ? service->FindRpcActor(id) : nullptr;
    };
    return callbacks;
  }

  static constexpr const char* kTokenRefusedText = "Token不受理";

  mutable std::mutex m_groupMutex;
  RpcActorGroup m_group;
};

/// The CorvaneRpc TCP service with plain TcpCorvaneRpcSocketClient connections.
class TcpCorvaneRpcService : public TcpCorvaneRpcServiceOf<TcpCorvaneRpcSocketClient> {};

}  // namespace Corvane
