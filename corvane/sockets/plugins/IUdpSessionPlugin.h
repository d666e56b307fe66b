#pragma once

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// Sees every message a UDP session (the sender) receives. UdpSessionPluginBase casts the sender
/// to the session type.
class IUdpSessionPlugin : public virtual IPlugin {
 public:
  virtual void OnReceivedData(IPluginObject& session, UdpReceivedDataEventArgs& e) = 0;
  virtual Task<void> OnReceivedDataAsync(IPluginObject& session, UdpReceivedDataEventArgs& e) = 0;
};

}  // namespace Corvane
