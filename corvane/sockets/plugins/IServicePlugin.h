#pragma once

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// Sees a TCP service or a UDP session (the sender) start and stop. ServicePlugin casts the sender
/// to the service type.
class IServicePlugin : public virtual IPlugin {
 public:
  /// After a start; a failed start carries its failure.
  virtual void OnStarted(IPluginObject& sender, ServiceStateEventArgs& e) = 0;
  virtual Task<void> OnStartedAsync(IPluginObject& sender, ServiceStateEventArgs& e) = 0;
  virtual void OnStoped(IPluginObject& sender, ServiceStateEventArgs& e) = 0;
  virtual Task<void> OnStopedAsync(IPluginObject& sender, ServiceStateEventArgs& e) = 0;
};

}  // namespace Corvane
