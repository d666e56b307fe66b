#pragma once

#include <corvane/core/Task.h>
#include <corvane/core/plugins/PluginBase.h>
#include <corvane/sockets/plugins/IServicePlugin.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {

class TcpService;
class UdpSession;

/// Base of plugins that watch a service start and stop. A sender that is no TService fails with
/// InvalidCastException, which the plugin manager logs. The handlers do nothing by default.
template <class TService>
class ServicePlugin : public PluginBase, public virtual IServicePlugin {
 public:
  virtual void OnStarted(TService& /*sender*/, ServiceStateEventArgs& /*e*/) {}
  virtual Task<void> OnStartedAsync(TService& /*sender*/, ServiceStateEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnStoped(TService& /*sender*/, ServiceStateEventArgs& /*e*/) {}
  virtual Task<void> OnStopedAsync(TService& /*sender*/, ServiceStateEventArgs& /*e*/) {
    return CompletedTask();
  }

  void OnStarted(IPluginObject& sender, ServiceStateEventArgs& e) final { OnStarted(As(sender), e); }
  Task<void> OnStartedAsync(IPluginObject& sender, ServiceStateEventArgs& e) final {
    return OnStartedAsync(As(sender), e);
  }
  void OnStoped(IPluginObject& sender, ServiceStateEventArgs& e) final { OnStoped(As(sender), e); }
  Task<void> OnStopedAsync(IPluginObject& sender, ServiceStateEventArgs& e) final {
    return OnStopedAsync(As(sender), e);
  }

 protected:
  ServicePlugin() = default;

 private:
  static TService& As(IPluginObject& sender) { return detail::PluginSenderAs<TService>(sender); }
};

using TcpServicePlugin = ServicePlugin<TcpService>;
using UdpServicePlugin = ServicePlugin<UdpSession>;

}  // namespace Corvane
