#include <corvane/sockets/plugins/SocketPluginsManagerExtension.h>

#include <atomic>
#include <stop_token>
#include <utility>

#include <corvane/core/logging/ILog.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>
#include <corvane/core/waits/SleepUnlessStopped.h>
#include <corvane/sockets/plugins/ReconnectionPlugin.h>

namespace Corvane {

namespace {

/// One connect of a policy; throws its failure. The pause flag is shared by every run of one
/// installed policy: a run after a failed one starts without the first pause.
class Attempt {
 public:
  explicit Attempt(ReconnectionSuccess success) : m_success(std::move(success)) {}

  /// True when the client is online afterwards, false when the run is to end without a connect.
  bool Run(ITcpClient& client, const std::stop_token& stop) const {
    if (client.Online()) return true;
    if (m_pause->load() && !SleepUnlessStopped(stop, ReconnectionTimes::kFirstPause)) return false;
    m_pause->store(false);
    client.Connect(ReconnectionTimes::kConnectTimeout);
    m_pause->store(true);
    if (m_success) m_success(client);
    return true;
  }

 private:
  ReconnectionSuccess m_success;
  std::shared_ptr<std::atomic<bool>> m_pause = std::make_shared<std::atomic<bool>>(true);
};

bool Ended(const ITcpClient& client, const std::stop_token& stop) {
  return stop.stop_requested() || detail::IsDisposed(client);
}

void LogFailure(ITcpClient& client, const std::exception_ptr& failure) {
  if (auto log = client.Logger()) log->Log(LogType::Error, &client, "断线重连失败。", failure);
}

void Install(IPluginsManager& pluginsManager, ReconnectionPlugin<ITcpClient>::ReconnectFunction function) {
  pluginsManager.Add(std::make_shared<ReconnectionPlugin<ITcpClient>>(std::move(function)));
}

}  // namespace

std::shared_ptr<CheckClearPlugin> UseCheckClear(IPluginsManager& pluginsManager) {
  return Add<CheckClearPlugin>(pluginsManager);
}

IPluginsManager& UseReconnection(IPluginsManager& pluginsManager, int32_t tryCount, bool printLog,
                                 std::chrono::milliseconds sleepTime, ReconnectionSuccess successCallback) {
  Install(pluginsManager, [attempt = Attempt(std::move(successCallback)), tryCount, printLog, sleepTime](
                              ITcpClient& client, const std::stop_token& stop) {
    int32_t left = tryCount;
    while (tryCount < 0 || left-- > 0) {
      if (Ended(client, stop)) break;
      try {
        attempt.Run(client, stop);
        break;
      } catch (...) {
        if (printLog) LogFailure(client, std::current_exception());
        if (!SleepUnlessStopped(stop, sleepTime)) break;
      }
    }
    return true;
  });
  return pluginsManager;
}

IPluginsManager& UseReconnection(IPluginsManager& pluginsManager, std::chrono::milliseconds sleepTime,
                                 ReconnectionFailure failCallback, ReconnectionSuccess successCallback) {
  Install(pluginsManager, [attempt = Attempt(std::move(successCallback)), sleepTime,
                           failCallback = std::move(failCallback)](ITcpClient& client,
                                                                   const std::stop_token& stop) {
    for (int32_t failures = 1; !Ended(client, stop); ++failures) {
      try {
        attempt.Run(client, stop);
        break;
      } catch (...) {
        auto failure = std::current_exception();
        if (!SleepUnlessStopped(stop, sleepTime) || !failCallback || !failCallback(client, failures, failure))
          break;
      }
    }
    return true;
  });
  return pluginsManager;
}

}  // namespace Corvane
