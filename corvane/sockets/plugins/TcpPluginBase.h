#pragma once

#include <type_traits>

#include <corvane/core/Task.h>
#include <corvane/core/plugins/PluginBase.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>
#include <corvane/sockets/plugins/IConfigPlugin.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {

namespace detail {

/// The typed handlers of TcpPluginBase, empty by default. When TClient is ITcpClientBase they are
/// the interface's own handlers.
template <class TClient>
class TcpPluginHandlers : public virtual ITcpPlugin {
 public:
  // These overrides exist only in the instantiation for the interface's own sender type; in every
  // other one they are new virtual functions, so they cannot be marked override.
  // NOLINTBEGIN(modernize-use-override)
  virtual void OnConnected(TClient& /*client*/, CorvaneEventArgs& /*e*/) {}
  virtual Task<void> OnConnectedAsync(TClient& /*client*/, CorvaneEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnConnecting(TClient& /*client*/, OperationEventArgs& /*e*/) {}
  virtual Task<void> OnConnectingAsync(TClient& /*client*/, OperationEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnDisconnected(TClient& /*client*/, DisconnectEventArgs& /*e*/) {}
  virtual Task<void> OnDisconnectedAsync(TClient& /*client*/, DisconnectEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnDisconnecting(TClient& /*client*/, DisconnectEventArgs& /*e*/) {}
  virtual Task<void> OnDisconnectingAsync(TClient& /*client*/, DisconnectEventArgs& /*e*/) {
    return CompletedTask();
  }
  /// Receives the IDChangedEventArgs of "OnIDChanged".
  virtual void OnIDChanged(TClient& /*client*/, CorvaneEventArgs& /*e*/) {}
  virtual Task<void> OnIDChangedAsync(TClient& /*client*/, CorvaneEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnReceivedData(TClient& /*client*/, ReceivedDataEventArgs& /*e*/) {}
  virtual Task<void> OnReceivedDataAsync(TClient& /*client*/, ReceivedDataEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnReceivingData(TClient& /*client*/, ByteBlockEventArgs& /*e*/) {}
  virtual Task<void> OnReceivingDataAsync(TClient& /*client*/, ByteBlockEventArgs& /*e*/) {
    return CompletedTask();
  }
  /// Each raw send ("OnSendingData").
  virtual void OnSending(TClient& /*client*/, SendingEventArgs& /*e*/) {}
  virtual Task<void> OnSendingDataAsync(TClient& /*client*/, SendingEventArgs& /*e*/) {
    return CompletedTask();
  }
  // NOLINTEND(modernize-use-override)

  // The interface handlers whose typed forms have another name or argument type.
  void OnIDChanged(ITcpClientBase& client, IDChangedEventArgs& e) final {
    OnIDChanged(As(client), static_cast<CorvaneEventArgs&>(e));
  }
  Task<void> OnIDChangedAsync(ITcpClientBase& client, IDChangedEventArgs& e) final {
    return OnIDChangedAsync(As(client), static_cast<CorvaneEventArgs&>(e));
  }
  void OnSendingData(ITcpClientBase& client, SendingEventArgs& e) final { OnSending(As(client), e); }

 protected:
  static TClient& As(ITcpClientBase& client) { return PluginSenderAs<TClient>(client); }
};

/// Casts each interface handler's client to TClient and calls the typed handler.
template <class TClient>
class TcpPluginForwarders : public TcpPluginHandlers<TClient> {
  using Handlers = TcpPluginHandlers<TClient>;

 public:
  using Handlers::OnConnected;
  using Handlers::OnConnectedAsync;
  using Handlers::OnConnecting;
  using Handlers::OnConnectingAsync;
  using Handlers::OnDisconnected;
  using Handlers::OnDisconnectedAsync;
  using Handlers::OnDisconnecting;
  using Handlers::OnDisconnectingAsync;
  using Handlers::OnReceivedData;
  using Handlers::OnReceivedDataAsync;
  using Handlers::OnReceivingData;
  using Handlers::OnReceivingDataAsync;
  using Handlers::OnSendingDataAsync;

  void OnConnected(ITcpClientBase& client, CorvaneEventArgs& e) final { OnConnected(this->As(client), e); }
  Task<void> OnConnectedAsync(ITcpClientBase& client, CorvaneEventArgs& e) final {
    return OnConnectedAsync(this->As(client), e);
  }
  void OnConnecting(ITcpClientBase& client, OperationEventArgs& e) final {
    OnConnecting(this->As(client), e);
  }
  Task<void> OnConnectingAsync(ITcpClientBase& client, OperationEventArgs& e) final {
    return OnConnectingAsync(this->As(client), e);
  }
  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) final {
    OnDisconnected(this->As(client), e);
  }
  Task<void> OnDisconnectedAsync(ITcpClientBase& client, DisconnectEventArgs& e) final {
    return OnDisconnectedAsync(this->As(client), e);
  }
  void OnDisconnecting(ITcpClientBase& client, DisconnectEventArgs& e) final {
    OnDisconnecting(this->As(client), e);
  }
  Task<void> OnDisconnectingAsync(ITcpClientBase& client, DisconnectEventArgs& e) final {
    return OnDisconnectingAsync(this->As(client), e);
  }
  void OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) final {
    OnReceivedData(this->As(client), e);
  }
  Task<void> OnReceivedDataAsync(ITcpClientBase& client, ReceivedDataEventArgs& e) final {
    return OnReceivedDataAsync(this->As(client), e);
  }
  void OnReceivingData(ITcpClientBase& client, ByteBlockEventArgs& e) final {
    OnReceivingData(this->As(client), e);
  }
  Task<void> OnReceivingDataAsync(ITcpClientBase& client, ByteBlockEventArgs& e) final {
    return OnReceivingDataAsync(this->As(client), e);
  }
  Task<void> OnSendingDataAsync(ITcpClientBase& client, SendingEventArgs& e) final {
    return OnSendingDataAsync(this->As(client), e);
  }
};

}  // namespace detail

/// Base of TCP plugins: override the typed handlers you need; the rest do nothing (their Async
/// twins return a completed task). TcpPluginBase<> serves every TCP client and connection; with
/// another TClient, an event from a connection of another type fails with InvalidCastException,
/// which the plugin manager logs. Async twins run on the raising thread right after their handler
/// and must copy what they keep of the event data.
template <class TClient = ITcpClientBase>
class TcpPluginBase
    : public PluginBase,
      public std::conditional_t<std::is_same_v<TClient, ITcpClientBase>, detail::TcpPluginHandlers<TClient>,
                                detail::TcpPluginForwarders<TClient>>,
      public virtual IConfigPlugin {
 public:
  /// The sender is the component being configured.
  void OnLoadedConfig(IPluginObject& /*sender*/, ConfigEventArgs& /*e*/) override {}
  Task<void> OnLoadedConfigAsync(IPluginObject& /*sender*/, ConfigEventArgs& /*e*/) override {
    return CompletedTask();
  }
  void OnLoadingConfig(IPluginObject& /*sender*/, ConfigEventArgs& /*e*/) override {}
  Task<void> OnLoadingConfigAsync(IPluginObject& /*sender*/, ConfigEventArgs& /*e*/) override {
    return CompletedTask();
  }

 protected:
  TcpPluginBase() = default;
};

}  // namespace Corvane
