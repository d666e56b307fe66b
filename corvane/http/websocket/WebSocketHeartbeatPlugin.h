#pragma once

#include <chrono>
#include <memory>

#include <corvane/core/config/DependencyProperty.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>

namespace Corvane {

/// The ping timer of one connection. Disposing it (from any thread, its own tick included) stops
/// it; it also stops by itself once its connection is offline or gone.
class WebSocketHeartbeatTimer {
 public:
  virtual ~WebSocketHeartbeatTimer() = default;
  virtual void Dispose() = 0;
};

/// Keeps a client connection alive: from each handshake on, a ping every Tick (5 s unless set)
/// until the connection drops. It only sends: it neither waits for pongs nor closes a connection
/// whose pings fail. It acts on client connections only, and only on clients whose configuration
/// enables plugins (they raise "OnHandshaked" to plugins only then); on a service it does nothing.
class WebSocketHeartbeatPlugin : public WebSocketPluginBase<ITcpClientBase> {
 public:
  static constexpr std::chrono::seconds kDefaultInterval{5};
  /// "HeartbeatTimer" on each connection; none by default.
  static const DependencyProperty<std::shared_ptr<WebSocketHeartbeatTimer>>& HeartbeatTimerProperty();

  /// The interval of the timers started from now on.
  WebSocketHeartbeatPlugin& Tick(std::chrono::milliseconds interval);

  using WebSocketPluginBase<ITcpClientBase>::OnHandshaked;
  void OnHandshaked(ITcpClientBase& client, HttpContextEventArgs& e) override;
  using WebSocketPluginBase<ITcpClientBase>::OnDisconnected;
  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) override;

 private:
  std::atomic<int64_t> m_intervalMs{std::chrono::milliseconds(kDefaultInterval).count()};
};

/// Adds a new WebSocketHeartbeatPlugin to the manager and returns it.
std::shared_ptr<WebSocketHeartbeatPlugin> UseWebSocketHeartbeat(IPluginsManager& pluginsManager);

}  // namespace Corvane
