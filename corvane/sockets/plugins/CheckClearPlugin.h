#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <corvane/core/plugins/IPlugin.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

namespace Corvane {

class TcpServiceBase;

/// Which activity keeps a connection of a service alive.
enum class CheckClearType : int32_t {
  OnlySend = 0,
  OnlyReceive = 1,
  All = 2,
};

/// Closes the connections of a TCP service that have been idle for longer than Duration: without
/// a send (OnlySend), without a receive (OnlyReceive) or without either (All). Idle time is
/// measured on the steady clock, so changes of the wall clock close nothing.
///
/// Installed on a service's configuration (UseCheckClear), it starts one sweep thread when the
/// service has loaded its configuration; the sweep looks at every connection once per sweep
/// interval and closes an idle one with SafeClose, so a connection is closed between Duration and
/// about Duration plus one interval after its last activity. A close that a plugin or handler
/// refuses is tried again at the next sweep. A stopped service keeps its sweep; the sweep ends when
/// the service is disposed or gone, or when the plugin is disposed.
///
/// One per plugin manager. Settings may change at any time, from any thread; sweeps read them
/// anew each time. Dispose ends the sweep threads at once (it waits for a sweep under way, unless
/// it is called from inside one, from a disconnect handler).
class CheckClearPlugin : public TcpPluginBase<>, public SingletonPluginAttribute {
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{60000};
  static constexpr std::chrono::milliseconds kDefaultSweepInterval{1000};
  /// The message SetDuration fails with.
  static constexpr const char* kInvalidDurationText = "设置的时间必须为有效值。";

  explicit CheckClearPlugin(std::chrono::milliseconds sweepInterval = kDefaultSweepInterval);
  ~CheckClearPlugin() override;

  Corvane::CheckClearType CheckClearType() const { return m_settings->Type.load(); }
  CheckClearPlugin& SetCheckClearType(Corvane::CheckClearType type);
  std::chrono::milliseconds Duration() const {
    return std::chrono::milliseconds(m_settings->Duration.load());
  }
  /// ArgumentOutOfRangeException (kInvalidDurationText) for a span of zero or less and for the
  /// largest one; the duration then stays as it was.
  CheckClearPlugin& SetDuration(std::chrono::milliseconds duration);

  /// Starts the sweep of a TCP service (once per service); other components are ignored.
  void OnLoadedConfig(IPluginObject& sender, ConfigEventArgs& e) override;
  void Dispose() override { TcpPluginBase<>::Dispose(); }

 protected:
  void Dispose(bool disposing) override;

 private:
  struct Settings {
    std::atomic<Corvane::CheckClearType> Type{Corvane::CheckClearType::All};
    std::atomic<int64_t> Duration{kDefaultDuration.count()};
    std::chrono::milliseconds Interval{kDefaultSweepInterval};
  };
  struct Sweep {
    const TcpServiceBase* Service;
    std::jthread Thread;
  };

  static void RunSweeps(const std::stop_token& stop, const std::weak_ptr<TcpServiceBase>& watched,
                        const std::shared_ptr<const Settings>& settings);
  static void SweepOnce(TcpServiceBase& service, const Settings& settings);
  /// Stops every sweep and waits for those that run on other threads.
  void EndSweeps() noexcept;

  const std::shared_ptr<Settings> m_settings = std::make_shared<Settings>();
  std::mutex m_mutex;  // the fields below
  std::vector<Sweep> m_sweeps;
  bool m_ended = false;
};

}  // namespace Corvane
