#pragma once

#include <functional>
#include <memory>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/service/HttpSocketClient.h>
#include <corvane/http/websocket/IWebSocketPlugin.h>

namespace Corvane {

/// Takes WebSocket upgrades on an HTTP service: a GET of WSUrl (letter case ignored; "/" takes
/// every GET) switches its connection to WebSocket, and from then on its frames go to the
/// IWebSocketPlugin plugins of the connection's configuration, then to the callback.
///
/// A close frame (with AutoClose, the default) raises "OnClosing", is echoed with its status code
/// and ends the connection once the echo has gone out. With AutoPong a ping is answered with a
/// pong carrying its payload. Servers that ping drop clients that do not answer: this side never
/// pings on its own.
///
/// Frames reach this plugin through "OnReceivedData", which the socket layer raises only when the
/// configuration enables plugins: WebSocket services must enable them.
/// Threads: each connection's GET and frames are handled on its receive path, one at a time; the
/// plugin holds only settings and serves every connection.
class WebSocketServerPlugin : public HttpPluginBase<ITcpClientBase> {
 public:
  using FrameCallback = std::function<void(ITcpClientBase& client, WSDataFrameEventArgs& e)>;

  /// "Handshaked", default false, and "WebSocketVersion", default "13", on each connection.
  static const DependencyProperty<bool>& HandshakedProperty();
  static const DependencyProperty<std::string>& WebSocketVersionProperty();

  const std::string& WSUrl() const { return m_wsUrl; }
  /// Empty text stands for "/".
  WebSocketServerPlugin& SetWSUrl(std::string url);
  bool AutoClose() const { return m_autoClose; }
  WebSocketServerPlugin& NoAutoClose();
  bool AutoPong() const { return m_autoPong; }
  WebSocketServerPlugin& UseAutoPong();
  /// Receives the frames that no WebSocket plugin handled.
  WebSocketServerPlugin& SetCallback(FrameCallback callback);

  using HttpPluginBase<ITcpClientBase>::OnGet;
  void OnGet(ITcpClientBase& client, HttpContextEventArgs& e) override;
  using HttpPluginBase<ITcpClientBase>::OnReceivedData;
  void OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) override;

 protected:
  virtual void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e);

 private:
  std::string m_wsUrl = "/ws";
  bool m_autoClose = true;
  bool m_autoPong = false;
  FrameCallback m_callback;
};

/// Adds a new WebSocketServerPlugin to the manager and returns it for the fluent setters.
std::shared_ptr<WebSocketServerPlugin> UseWebSocket(IPluginsManager& pluginsManager);

/// Switches an accepted HTTP connection to WebSocket for the request of `context`: "OnHandshaking"
/// may refuse (403 "Forbidden", then the connection closes) or answer the request itself (the
/// connection stays HTTP); otherwise the frame reader is installed, the 101 answer sent, and
/// "OnHandshaked" raised. A request that is no upgrade closes the connection without an answer.
/// True when the connection is WebSocket afterwards.
bool SwitchProtocolToWebSocket(IHttpSocketClient& client, const std::shared_ptr<HttpContext>& context);
Task<bool> SwitchProtocolToWebSocketAsync(std::shared_ptr<HttpSocketClient> client,
                                          std::shared_ptr<HttpContext> context);

}  // namespace Corvane
