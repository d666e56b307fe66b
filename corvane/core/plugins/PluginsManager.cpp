#include <corvane/core/plugins/PluginsManager.h>

#include <corvane/core/logging/LoggerExtensions.h>

#include <algorithm>
#include <utility>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/ILog.h>

namespace Corvane {

namespace {

std::type_index TypeOfPlugin(const IPlugin& plugin) {
  return std::type_index(typeid(plugin));
}

/// The plugins in descending Order; equal orders keep the order they were added in.
IPluginsManager::PluginList SortedByOrder(const IPluginsManager::PluginList& plugins) {
  // Each order is read once: a plugin's order may change while the list is sorted.
  std::vector<std::pair<int32_t, std::shared_ptr<IPlugin>>> keyed;
  keyed.reserve(plugins.size());
  for (const auto& plugin : plugins) keyed.emplace_back(plugin->Order(), plugin);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  IPluginsManager::PluginList sorted;
  sorted.reserve(keyed.size());
  for (auto& [order, plugin] : keyed) sorted.push_back(std::move(plugin));
  return sorted;
}

void DisposeAll(const IPluginsManager::PluginList& plugins) {
  for (const auto& plugin : plugins) SafeDispose(plugin);
}

}  // namespace

void IPluginsManager::RefuseSecondSingleton(const PluginList& plugins, std::type_index type,
                                            AddedType added) {
  for (const auto& present : plugins) {
    if (TypeOfPlugin(*present) != type) continue;
    // Only the type the plugin was added as can know its description.
    const bool exact = added.Type != nullptr && std::type_index(*added.Type) == type;
    throw InvalidOperationException("插件" + (exact ? added.Name() : UnqualifiedTypeName(type)) +
                                    "不能重复使用。");
  }
}

PluginsManager::PluginsManager(std::shared_ptr<IContainer> container)
    : m_container(std::move(container)), m_plugins(std::make_shared<const PluginList>()) {
  if (!m_container) throw ArgumentNullException("container");
}

void PluginsManager::AddPlugin(std::shared_ptr<IPlugin> plugin, AddedType added) {
  if (!plugin) throw ArgumentNullException("plugin");
  const std::type_index type = TypeOfPlugin(*plugin);
  {
    std::lock_guard lock(m_mutex);
    if (dynamic_cast<const SingletonPluginAttribute*>(plugin.get()) != nullptr)
      RefuseSecondSingleton(*m_plugins, type, added);
    PluginList next = *m_plugins;
    next.push_back(plugin);
    m_plugins = std::make_shared<const PluginList>(SortedByOrder(next));
  }
  // The manager owns its plugins and the container; a plugin may hold what holds the container
  // (the method registry does), so the container only refers to it.
  RegisterSingleton(*m_container, std::weak_ptr<IPlugin>(plugin));
}

template <class Pick>
IPluginsManager::PluginList PluginsManager::Take(Pick remove) {
  PluginList kept;
  PluginList taken;
  std::lock_guard lock(m_mutex);
  for (const auto& plugin : *m_plugins) (remove(*plugin) ? taken : kept).push_back(plugin);
  if (!taken.empty()) m_plugins = std::make_shared<const PluginList>(std::move(kept));
  return taken;
}

void PluginsManager::Remove(const std::shared_ptr<IPlugin>& plugin) {
  if (!plugin) throw ArgumentNullException("plugin");
  bool found = false;
  DisposeAll(Take([&](const IPlugin& candidate) { return !found && (found = &candidate == plugin.get()); }));
}

void PluginsManager::Remove(std::type_index type) {
  PluginList taken = Take([&](const IPlugin& candidate) { return TypeOfPlugin(candidate) == type; });
  std::reverse(taken.begin(), taken.end());
  DisposeAll(taken);
}

void PluginsManager::Clear() {
  DisposeAll(Take([](const IPlugin&) { return true; }));
}

std::shared_ptr<const IPluginsManager::PluginList> PluginsManager::Plugins() const {
  std::lock_guard lock(m_mutex);
  return m_plugins;
}

void PluginsManager::OnHandlerFailed(std::exception_ptr error) noexcept {
  try {
    if (auto log = Resolve<ILog>(*m_container)) Exception(*log, error);
  } catch (...) {
    // A failing logger must not end the event's raise either.
  }
}

}  // namespace Corvane
