#pragma once
// Shortcuts that install the ready-made TCP plugins on a plugin manager:
//
//   config->UsePlugin();
//   UseCheckClear(*config->PluginsManager())->SetCheckClearType(CheckClearType::OnlyReceive)
//       .SetDuration(std::chrono::seconds(30));
//   UseReconnection(*clientConfig->PluginsManager(), -1, true, std::chrono::seconds(2));
//
// Each plugin is one per manager: a second installation fails with InvalidOperationException
// "插件{0}不能重复使用。".

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/plugins/CheckClearPlugin.h>

namespace Corvane {

/// Called with the client once a reconnect has succeeded.
using ReconnectionSuccess = std::function<void(ITcpClient& client)>;
/// Called after a failed reconnect with the client, the attempt's number (1 for the first) and
/// the failure; true tries again.
using ReconnectionFailure =
    std::function<bool(ITcpClient& client, int32_t attempt, std::exception_ptr failure)>;

/// The ready-made pauses and limits of the reconnection policies.
struct ReconnectionTimes {
  /// Waited before the first connect of a run, unless the last run ended in failure.
  static constexpr std::chrono::milliseconds kFirstPause{1000};
  /// Each connect's time-out.
  static constexpr std::chrono::milliseconds kConnectTimeout{5000};
};

/// Adds a CheckClearPlugin built through the manager's container and returns it, for
/// SetCheckClearType and SetDuration.
std::shared_ptr<CheckClearPlugin> UseCheckClear(IPluginsManager& pluginsManager);

/// Reconnects each TCP client of the manager whose connection the peer or an error ended, with up
/// to `tryCount` connects (no limit when negative, none at all when 0), each bounded by
/// ReconnectionTimes::kConnectTimeout and `sleepTime` apart. A run first waits kFirstPause, unless
/// the run before it ended in failure. A client already online counts as reconnected. With
/// `printLog`, each failure is logged at Error through the client's logger ("断线重连失败。").
/// Returns the manager.
IPluginsManager& UseReconnection(IPluginsManager& pluginsManager, int32_t tryCount = 10,
                                 bool printLog = false,
                                 std::chrono::milliseconds sleepTime = std::chrono::milliseconds(1000),
                                 ReconnectionSuccess successCallback = {});

/// Reconnects as above, without a limit of its own: after each failure it waits `sleepTime`, then
/// asks `failCallback` whether to go on (without one, it gives up). Returns the manager.
IPluginsManager& UseReconnection(IPluginsManager& pluginsManager, std::chrono::milliseconds sleepTime,
                                 ReconnectionFailure failCallback, ReconnectionSuccess successCallback);

}  // namespace Corvane
