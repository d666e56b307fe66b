#pragma once

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// Sees a component (client, service or session) load its configuration in Setup.
class IConfigPlugin : public virtual IPlugin {
 public:
  virtual void OnLoadingConfig(IPluginObject& sender, ConfigEventArgs& e) = 0;
  virtual Task<void> OnLoadingConfigAsync(IPluginObject& sender, ConfigEventArgs& e) = 0;
  virtual void OnLoadedConfig(IPluginObject& sender, ConfigEventArgs& e) = 0;
  virtual Task<void> OnLoadedConfigAsync(IPluginObject& sender, ConfigEventArgs& e) = 0;
};

}  // namespace Corvane
