#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/sockets/plugins/IUdpSessionPlugin.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {

class IUdpSession;

/// Base of plugins that see the messages of a UDP session. A sender that is no TSession fails with
/// InvalidCastException, which the plugin manager logs. The handlers do nothing by default; the
/// Async twin runs on the receiving thread right after its handler and copies what it keeps.
/// UdpSessionPluginBase<> serves every session. Safe to use from any thread.
template <class TSession = IUdpSession>
class UdpSessionPluginBase : public DisposableObject, public virtual IUdpSessionPlugin {
 public:
  int32_t Order() const override { return m_order.load(std::memory_order_relaxed); }
  void SetOrder(int32_t order) override { m_order.store(order, std::memory_order_relaxed); }
  void Dispose() override { DisposableObject::Dispose(); }

  std::shared_ptr<ILog> Logger() const {
    std::lock_guard lock(m_mutex);
    return m_logger;
  }
  void SetLogger(std::shared_ptr<ILog> logger) {
    std::lock_guard lock(m_mutex);
    m_logger = std::move(logger);
  }
  /// Null once the manager is gone: the manager owns its plugins, so the plugin holds it weakly.
  std::shared_ptr<IPluginsManager> PluginsManager() const {
    std::lock_guard lock(m_mutex);
    return m_pluginsManager.lock();
  }
  void SetPluginsManager(const std::shared_ptr<IPluginsManager>& manager) {
    std::lock_guard lock(m_mutex);
    m_pluginsManager = manager;
  }

  virtual void OnReceivedData(TSession& /*session*/, UdpReceivedDataEventArgs& /*e*/) {}
  virtual Task<void> OnReceivedDataAsync(TSession& /*session*/, UdpReceivedDataEventArgs& /*e*/) {
    return CompletedTask();
  }

  void OnReceivedData(IPluginObject& session, UdpReceivedDataEventArgs& e) final {
    OnReceivedData(detail::PluginSenderAs<TSession>(session), e);
  }
  Task<void> OnReceivedDataAsync(IPluginObject& session, UdpReceivedDataEventArgs& e) final {
    return OnReceivedDataAsync(detail::PluginSenderAs<TSession>(session), e);
  }

 protected:
  UdpSessionPluginBase() = default;
  using DisposableObject::Dispose;

 private:
  std::atomic<int32_t> m_order{0};
  mutable std::mutex m_mutex;
  std::shared_ptr<ILog> m_logger;
  std::weak_ptr<IPluginsManager> m_pluginsManager;
};

}  // namespace Corvane
