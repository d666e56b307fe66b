#pragma once

#include <any>
#include <memory>
#include <typeindex>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/plugins/IPluginsManager.h>

namespace Corvane {

/// Registers TPlugin as a singleton of the manager's container, builds it there (with `ps` as
/// its first constructor arguments, the rest injected), adds it and returns it. Each call builds
/// and adds another TPlugin, except that a second one of a class marked SingletonPluginAttribute
/// is refused as Add refuses it, before anything is built or registered: the container still
/// resolves the first.
template <class TPlugin, class... Ps>
std::shared_ptr<TPlugin> Add(IPluginsManager& manager, Ps&&... ps) {
  static_assert(std::is_base_of_v<IPlugin, TPlugin>, "a plugin derives from IPlugin");
  manager.CheckAddable<TPlugin>();
  auto container = manager.Container();
  RegisterSingleton<TPlugin>(*container);
  auto plugin = Resolve<TPlugin>(*container, ConstructorArguments{std::any(std::forward<Ps>(ps))...});
  manager.Add(plugin);
  return plugin;
}

/// Removes and disposes `plugin`; nothing happens when the manager does not hold it.
inline void Remove(IPluginsManager& manager, const std::shared_ptr<IPlugin>& plugin) {
  manager.Remove(plugin);
}

/// Disposes every plugin and empties the manager, which stays usable.
inline void Clear(IPluginsManager& manager) {
  manager.Clear();
}

/// Removes and disposes every plugin of exactly type T.
template <class T>
void Remove(IPluginsManager& manager) {
  manager.Remove(std::type_index(typeid(T)));
}

}  // namespace Corvane
