#pragma once

#include <memory>
#include <typeindex>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/plugins/IPluginsManager.h>

namespace Corvane {

/// A component that hosts plugins.
class IPluginObject {
 public:
  virtual ~IPluginObject() = default;
  virtual std::shared_ptr<IContainer> Container() const = 0;
  virtual std::shared_ptr<IPluginsManager> PluginsManager() const = 0;
  /// Whether the component raises plugin events.
  virtual bool UsePlugin() const = 0;
};

/// Registers the plugin in the object's container under its dynamic type (weakly: the manager
/// owns it), then adds it.
inline void AddPlugin(IPluginObject& obj, std::shared_ptr<IPlugin> plugin) {
  if (!plugin) throw ArgumentNullException("plugin");
  RegisterSingleton(*obj.Container(), std::weak_ptr<IPlugin>(plugin));
  obj.PluginsManager()->Add(std::move(plugin));
}

/// Registers TPlugin as a singleton of the object's container, builds it there, adds it and
/// returns it.
template <class TPlugin>
std::shared_ptr<TPlugin> AddPlugin(IPluginObject& obj) {
  static_assert(std::is_base_of_v<IPlugin, TPlugin>, "a plugin derives from IPlugin");
  auto container = obj.Container();
  RegisterSingleton<TPlugin>(*container);
  auto plugin = Resolve<TPlugin>(*container);
  AddPlugin(obj, plugin);
  return plugin;
}

inline void RemovePlugin(IPluginObject& obj, const std::shared_ptr<IPlugin>& plugin) {
  obj.PluginsManager()->Remove(plugin);
}
template <class T>
void RemovePlugin(IPluginObject& obj) {
  obj.PluginsManager()->Remove(std::type_index(typeid(T)));
}
inline void ClearPlugins(IPluginObject& obj) {
  obj.PluginsManager()->Clear();
}

}  // namespace Corvane
