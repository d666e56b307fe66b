#pragma once

#include <type_traits>

#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/websocket/IWebSocketPlugin.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {
namespace detail {

/// OnClosing, which always takes the connection as it came, empty by default.
class WebSocketClosingHandlers : public virtual IWebSocketPlugin {
 public:
  void OnClosing(ITcpClientBase& /*client*/, MsgEventArgs& /*e*/) override {}
  Task<void> OnClosingAsync(ITcpClientBase& /*client*/, MsgEventArgs& /*e*/) override {
    return CompletedTask();
  }
};

/// The typed WebSocket handlers, empty by default. With ITcpClientBase they are the interface's
/// own. They live apart from OnClosing because they override only in that one instantiation, and
/// a class that marks some overrides but not others does not build with clang.
template <class TClient>
class WebSocketPluginHandlers : public WebSocketClosingHandlers {
 public:
  // Not marked override, for the reason given at TcpPluginHandlers.
  // NOLINTBEGIN(modernize-use-override)
  virtual void OnHandleWSDataFrame(TClient& /*client*/, WSDataFrameEventArgs& /*e*/) {}
  virtual Task<void> OnHandleWSDataFrameAsync(TClient& /*client*/, WSDataFrameEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnHandshaked(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnHandshakedAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnHandshaking(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnHandshakingAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) {
    return CompletedTask();
  }
  // NOLINTEND(modernize-use-override)
};

/// Casts the client of each interface handler to TClient (InvalidCastException otherwise, which
/// the plugin manager logs) and calls the typed handler.
template <class TClient>
class WebSocketPluginForwarders : public WebSocketPluginHandlers<TClient> {
  using Handlers = WebSocketPluginHandlers<TClient>;
  static TClient& As(ITcpClientBase& client) { return PluginSenderAs<TClient>(client); }

 public:
  using Handlers::OnHandleWSDataFrame;
  using Handlers::OnHandleWSDataFrameAsync;
  using Handlers::OnHandshaked;
  using Handlers::OnHandshakedAsync;
  using Handlers::OnHandshaking;
  using Handlers::OnHandshakingAsync;

  void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) final {
    OnHandleWSDataFrame(As(client), e);
  }
  Task<void> OnHandleWSDataFrameAsync(ITcpClientBase& client, WSDataFrameEventArgs& e) final {
    return OnHandleWSDataFrameAsync(As(client), e);
  }
  void OnHandshaked(ITcpClientBase& client, HttpContextEventArgs& e) final { OnHandshaked(As(client), e); }
  Task<void> OnHandshakedAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnHandshakedAsync(As(client), e);
  }
  void OnHandshaking(ITcpClientBase& client, HttpContextEventArgs& e) final { OnHandshaking(As(client), e); }
  Task<void> OnHandshakingAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnHandshakingAsync(As(client), e);
  }
};

}  // namespace detail

/// Base of WebSocket plugins: override the typed handlers you need. A WebSocket plugin also
/// receives the HTTP and TCP plugin events. One plugin object serves all connections; the Async
/// twins run on the dispatching thread right after their handler.
///
/// A service raises frames only when its configuration enables plugins: WebSocket services must
/// turn them on.
template <class TClient = ITcpClientBase>
class WebSocketPluginBase : public HttpPluginBase<TClient>,
                            public std::conditional_t<std::is_same_v<TClient, ITcpClientBase>,
                                                      detail::WebSocketPluginHandlers<TClient>,
                                                      detail::WebSocketPluginForwarders<TClient>> {};

}  // namespace Corvane
