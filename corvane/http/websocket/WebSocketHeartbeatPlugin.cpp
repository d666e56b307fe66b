#include <corvane/http/websocket/WebSocketHeartbeatPlugin.h>

#include <mutex>

#include <corvane/core/TimerService.h>
#include <corvane/core/config/DependencyObject.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/websocket/WSClientExtensions.h>

namespace Corvane {
namespace {

// Reschedules itself after each ping; the client and the timer service hold it only weakly or for
// one tick, so neither keeps the other alive.
class PingTimer : public WebSocketHeartbeatTimer, public std::enable_shared_from_this<PingTimer> {
 public:
  PingTimer(std::weak_ptr<ITcpClientBase> client, std::chrono::milliseconds interval)
      : m_client(std::move(client)), m_interval(interval) {}

  void Start() { Schedule(); }

  void Dispose() override {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    TimerService::Default().Cancel(m_id);
  }

 private:
  void Schedule() {
    std::weak_ptr<PingTimer> weak = weak_from_this();
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    m_id = TimerService::Default().Schedule(m_interval, [weak] {
      if (auto self = weak.lock()) self->Beat();
    });
  }

  void Beat() {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopped) return;
    }
    auto client = m_client.lock();
    if (!client || !client->Online()) {
      Dispose();
      return;
    }
    PingWS(*client);
    Schedule();
  }

  std::weak_ptr<ITcpClientBase> m_client;
  const std::chrono::milliseconds m_interval;
  std::mutex m_mutex;
  TimerService::Id m_id{};
  bool m_stopped = false;
};

IDependencyObject* PropertiesOf(ITcpClientBase& client) {
  return dynamic_cast<IDependencyObject*>(&client);
}

void StopTimer(IDependencyObject& properties) {
  auto timer = properties.GetValue(WebSocketHeartbeatPlugin::HeartbeatTimerProperty());
  if (!timer) return;
  timer->Dispose();
  properties.SetValue(WebSocketHeartbeatPlugin::HeartbeatTimerProperty(), nullptr);
}

}  // namespace

const DependencyProperty<std::shared_ptr<WebSocketHeartbeatTimer>>&
WebSocketHeartbeatPlugin::HeartbeatTimerProperty() {
  static const auto& property =
      DependencyProperty<std::shared_ptr<WebSocketHeartbeatTimer>>::Register<WebSocketHeartbeatPlugin>(
          "HeartbeatTimer", nullptr);
  return property;
}

WebSocketHeartbeatPlugin& WebSocketHeartbeatPlugin::Tick(std::chrono::milliseconds interval) {
  m_intervalMs.store(interval.count());
  return *this;
}

void WebSocketHeartbeatPlugin::OnHandshaked(ITcpClientBase& client, HttpContextEventArgs& e) {
  auto* http = dynamic_cast<HttpClientBase*>(&client);
  auto* properties = PropertiesOf(client);
  if (http != nullptr && properties != nullptr) {
    StopTimer(*properties);
    std::shared_ptr<ITcpClientBase> self = http->shared_from_this();
    auto timer = std::make_shared<PingTimer>(self, std::chrono::milliseconds(m_intervalMs.load()));
    timer->Start();
    properties->SetValue(HeartbeatTimerProperty(), timer);
  }
  WebSocketPluginBase<ITcpClientBase>::OnHandshaked(client, e);
}

void WebSocketHeartbeatPlugin::OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) {
  WebSocketPluginBase<ITcpClientBase>::OnDisconnected(client, e);
  if (auto* properties = PropertiesOf(client)) StopTimer(*properties);
}

std::shared_ptr<WebSocketHeartbeatPlugin> UseWebSocketHeartbeat(IPluginsManager& pluginsManager) {
  auto plugin = std::make_shared<WebSocketHeartbeatPlugin>();
  pluginsManager.Add(plugin);
  return plugin;
}

}  // namespace Corvane
