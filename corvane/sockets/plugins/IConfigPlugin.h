#pragma once

#include <memory>

#include <corvane/core/Task.h>
#include <corvane/core/config/CorvaneConfig.h>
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

/// The configuration step of a component's Setup: "OnLoadingConfig" when the configuration enables
/// plugins, then `load()`, then "OnLoadedConfig" when the component uses plugins afterwards. The
/// events go through the configuration's plugin manager with the component as sender; what
/// `load` throws reaches the caller.
template <class Load>
void LoadConfigWithEvents(IPluginObject& component, const std::shared_ptr<CorvaneConfig>& config,
                          Load&& load) {
  auto raise = [&](auto handler, auto twin) {
    ConfigEventArgs e(config);
    if (auto manager = config ? config->PluginsManager() : nullptr)
      manager->Raise(handler, twin, component, e);
  };
  if (config && config->IsUsePlugin())
    raise(&IConfigPlugin::OnLoadingConfig, &IConfigPlugin::OnLoadingConfigAsync);
  load();
  if (component.UsePlugin()) raise(&IConfigPlugin::OnLoadedConfig, &IConfigPlugin::OnLoadedConfigAsync);
}

}  // namespace Corvane
