#include <corvane/sockets/plugins/CheckClearPlugin.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/waits/SleepUnlessStopped.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/tcp/TcpServiceBase.h>

namespace Corvane {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point LastActivity(const IClient& client, CheckClearType type) {
  switch (type) {
    case CheckClearType::OnlySend:
      return client.LastSendTime();
    case CheckClearType::OnlyReceive:
      return client.LastReceivedTime();
    case CheckClearType::All:
      break;
  }
  return GetLastActiveTime(client);
}

const char* CloseText(CheckClearType type) {
  switch (type) {
    case CheckClearType::OnlySend:
      return "超时无数据Send交互，主动断开连接";
    case CheckClearType::OnlyReceive:
      return "超时无数据Receive交互，主动断开连接";
    case CheckClearType::All:
      break;
  }
  return "超时无数据交互，主动断开连接";
}

}  // namespace

CheckClearPlugin::CheckClearPlugin(std::chrono::milliseconds sweepInterval) {
  m_settings->Interval = sweepInterval;
}

CheckClearPlugin& CheckClearPlugin::SetCheckClearType(Corvane::CheckClearType type) {
  m_settings->Type.store(type);
  return *this;
}

CheckClearPlugin& CheckClearPlugin::SetDuration(std::chrono::milliseconds duration) {
  if (duration <= std::chrono::milliseconds::zero() || duration == std::chrono::milliseconds::max())
    throw ArgumentOutOfRangeException(kInvalidDurationText, "timeSpan");
  m_settings->Duration.store(duration.count());
  return *this;
}

void CheckClearPlugin::OnLoadedConfig(IPluginObject& sender, ConfigEventArgs& /*e*/) {
  auto* service = dynamic_cast<TcpServiceBase*>(&sender);
  if (service == nullptr) return;
  std::weak_ptr<TcpServiceBase> watched = service->weak_from_this();
  if (watched.expired()) return;
  std::lock_guard lock(m_mutex);
  if (m_ended) return;
  for (const auto& sweep : m_sweeps) {
    if (sweep.Service == service) return;
  }
  m_sweeps.push_back(
      {service, std::jthread([watched, settings = std::shared_ptr<const Settings>(m_settings)](
                                 const std::stop_token& stop) { RunSweeps(stop, watched, settings); })});
}

void CheckClearPlugin::RunSweeps(const std::stop_token& stop, const std::weak_ptr<TcpServiceBase>& watched,
                                 const std::shared_ptr<const Settings>& settings) {
  do {
    auto service = watched.lock();
    if (!service || service->ServerState() == ServerState::Disposed) return;
    SweepOnce(*service, *settings);
  } while (SleepUnlessStopped(stop, settings->Interval));
}

void CheckClearPlugin::SweepOnce(TcpServiceBase& service, const Settings& settings) {
  const auto type = settings.Type.load();
  const auto duration = std::chrono::milliseconds(settings.Duration.load());
  const auto now = Clock::now();
  for (const auto& client : service.SocketClients().GetClients()) {
    if (now - LastActivity(*client, type) > duration) SafeClose(*client, CloseText(type));
  }
}

CheckClearPlugin::~CheckClearPlugin() {
  // The last handle may go on a sweep thread, when a sweep holds the service's last one.
  EndSweeps();
}

void CheckClearPlugin::Dispose(bool disposing) {
  EndSweeps();
  TcpPluginBase<>::Dispose(disposing);
}

void CheckClearPlugin::EndSweeps() noexcept {
  std::vector<Sweep> sweeps;
  {
    std::lock_guard lock(m_mutex);
    m_ended = true;
    sweeps.swap(m_sweeps);
  }
  for (auto& sweep : sweeps) {
    sweep.Thread.request_stop();
    // A disconnect handler that the sweep runs may dispose the plugin; that sweep ends by itself.
    if (sweep.Thread.get_id() == std::this_thread::get_id()) sweep.Thread.detach();
  }
  sweeps.clear();
}

}  // namespace Corvane
