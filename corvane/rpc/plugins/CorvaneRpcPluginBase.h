#pragma once

#include <type_traits>

#include <corvane/core/Task.h>
#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/plugins/ICorvaneRpcPlugin.h>
#include <corvane/sockets/plugins/PluginCast.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

namespace Corvane {

namespace detail {

/// The typed RPC handlers of CorvaneRpcPluginBase, empty by default. When TClient is ICorvaneRpc
/// they are the interface's own handlers.
template <class TClient>
class CorvaneRpcPluginHandlers : public virtual ICorvaneRpcPlugin {
 public:
  // These overrides exist only in the instantiation for the interface's own sender type; in every
  // other one they are new virtual functions, so they cannot be marked override.
  // NOLINTBEGIN(modernize-use-override)
  virtual void OnFileTransfered(TClient& /*client*/, FileTransferStatusEventArgs& /*e*/) {}
  virtual Task<void> OnFileTransferedAsync(TClient& /*client*/, FileTransferStatusEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnFileTransfering(TClient& /*client*/, FileOperationEventArgs& /*e*/) {}
  virtual Task<void> OnFileTransferingAsync(TClient& /*client*/, FileOperationEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnHandshaked(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {}
  virtual Task<void> OnHandshakedAsync(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnHandshaking(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {}
  virtual Task<void> OnHandshakingAsync(TClient& /*client*/, VerifyOptionEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnReceivedProtocolData(TClient& /*client*/, ProtocolDataEventArgs& /*e*/) {}
  virtual Task<void> OnReceivedProtocolDataAsync(TClient& /*client*/, ProtocolDataEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnRouting(TClient& /*client*/, PackageRouterEventArgs& /*e*/) {}
  virtual Task<void> OnRoutingAsync(TClient& /*client*/, PackageRouterEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnStreamTransfered(TClient& /*client*/, StreamStatusEventArgs& /*e*/) {}
  virtual Task<void> OnStreamTransferedAsync(TClient& /*client*/, StreamStatusEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnStreamTransfering(TClient& /*client*/, StreamOperationEventArgs& /*e*/) {}
  virtual Task<void> OnStreamTransferingAsync(TClient& /*client*/, StreamOperationEventArgs& /*e*/) {
    return CompletedTask();
  }
  // NOLINTEND(modernize-use-override)
};

/// Casts each interface handler's sender to TClient and calls the typed handler.
template <class TClient>
class CorvaneRpcPluginForwarders : public CorvaneRpcPluginHandlers<TClient> {
  using Handlers = CorvaneRpcPluginHandlers<TClient>;

 public:
  using Handlers::OnFileTransfered;
  using Handlers::OnFileTransferedAsync;
  using Handlers::OnFileTransfering;
  using Handlers::OnFileTransferingAsync;
  using Handlers::OnHandshaked;
  using Handlers::OnHandshakedAsync;
  using Handlers::OnHandshaking;
  using Handlers::OnHandshakingAsync;
  using Handlers::OnReceivedProtocolData;
  using Handlers::OnReceivedProtocolDataAsync;
  using Handlers::OnRouting;
  using Handlers::OnRoutingAsync;
  using Handlers::OnStreamTransfered;
  using Handlers::OnStreamTransferedAsync;
  using Handlers::OnStreamTransfering;
  using Handlers::OnStreamTransferingAsync;

  void OnFileTransfered(ICorvaneRpc& client, FileTransferStatusEventArgs& e) final {
    OnFileTransfered(As(client), e);
  }
  Task<void> OnFileTransferedAsync(ICorvaneRpc& client, FileTransferStatusEventArgs& e) final {
    return OnFileTransferedAsync(As(client), e);
  }
  void OnFileTransfering(ICorvaneRpc& client, FileOperationEventArgs& e) final {
    OnFileTransfering(As(client), e);
  }
  Task<void> OnFileTransferingAsync(ICorvaneRpc& client, FileOperationEventArgs& e) final {
    return OnFileTransferingAsync(As(client), e);
  }
  void OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& e) final { OnHandshaked(As(client), e); }
  Task<void> OnHandshakedAsync(ICorvaneRpc& client, VerifyOptionEventArgs& e) final {
    return OnHandshakedAsync(As(client), e);
  }
  void OnHandshaking(ICorvaneRpc& client, VerifyOptionEventArgs& e) final { OnHandshaking(As(client), e); }
  Task<void> OnHandshakingAsync(ICorvaneRpc& client, VerifyOptionEventArgs& e) final {
    return OnHandshakingAsync(As(client), e);
  }
  void OnReceivedProtocolData(ICorvaneRpc& client, ProtocolDataEventArgs& e) final {
    OnReceivedProtocolData(As(client), e);
  }
  Task<void> OnReceivedProtocolDataAsync(ICorvaneRpc& client, ProtocolDataEventArgs& e) final {
    return OnReceivedProtocolDataAsync(As(client), e);
  }
  void OnRouting(ICorvaneRpc& client, PackageRouterEventArgs& e) final { OnRouting(As(client), e); }
  Task<void> OnRoutingAsync(ICorvaneRpc& client, PackageRouterEventArgs& e) final {
    return OnRoutingAsync(As(client), e);
  }
  void OnStreamTransfered(ICorvaneRpc& client, StreamStatusEventArgs& e) final {
    OnStreamTransfered(As(client), e);
  }
  Task<void> OnStreamTransferedAsync(ICorvaneRpc& client, StreamStatusEventArgs& e) final {
    return OnStreamTransferedAsync(As(client), e);
  }
  void OnStreamTransfering(ICorvaneRpc& client, StreamOperationEventArgs& e) final {
    OnStreamTransfering(As(client), e);
  }
  Task<void> OnStreamTransferingAsync(ICorvaneRpc& client, StreamOperationEventArgs& e) final {
    return OnStreamTransferingAsync(As(client), e);
  }

 private:
  static TClient& As(ICorvaneRpc& client) { return PluginSenderAs<TClient>(client); }
};

}  // namespace detail

/// Base of CorvaneRpc plugins: override the typed handlers you need; the rest do nothing (their
/// Async twins return a completed task). Being a TCP plugin base too, a plugin also receives the
/// TCP events of its transport when that is a TCP client or an accepted TCP connection.
///
/// CorvaneRpcPluginBase<> serves every CorvaneRpc endpoint. With another TClient, an event from
/// an endpoint of another type fails with InvalidCastException, which the plugin manager logs
/// before it goes on with the next plugin.
///
/// An Async twin runs on the raising thread right after its handler, and nobody waits for its
/// task. The event data, the sender's borrowed block and the record live only until the raise
/// returns: a twin that continues later copies what it keeps, and never posts a reference.
template <class TClient = ICorvaneRpc>
class CorvaneRpcPluginBase : public TcpPluginBase<TClient>,
                             public std::conditional_t<std::is_same_v<TClient, ICorvaneRpc>,
                                                       detail::CorvaneRpcPluginHandlers<TClient>,
                                                       detail::CorvaneRpcPluginForwarders<TClient>> {
 protected:
  CorvaneRpcPluginBase() = default;
};

}  // namespace Corvane
