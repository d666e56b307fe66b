#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <corvane/core/config/DependencyObject.h>
#include <corvane/core/container/IContainer.h>
#include <corvane/core/plugins/IPluginsManager.h>

namespace Corvane {

/// The configuration of one client, service or session: a property bag, plus the component's
/// own dependency container and plugin manager, which it owns. A new configuration's container
/// holds an ILog (an empty LoggerGroup) and the plugin manager. Components share a configuration
/// through std::shared_ptr. Build it on one thread, then read it from any.
class CorvaneConfig : public DependencyObject {
 public:
  CorvaneConfig();

  std::shared_ptr<IContainer> Container() const;
  std::shared_ptr<IPluginsManager> PluginsManager() const;
  /// Whether components raise plugin events; false until UsePlugin().
  bool IsUsePlugin() const { return m_isUsePlugin.load(std::memory_order_relaxed); }
  void SetIsUsePlugin(bool value) { m_isUsePlugin.store(value, std::memory_order_relaxed); }

  /// Keeps `value`, registers ILog in it as a singleton LoggerGroup unless it already has an ILog
  /// under the empty key, and replaces the plugin manager (and its plugins) with a new, empty
  /// one over `value`. ArgumentNullException ("value") for null.
  CorvaneConfig& SetContainer(std::shared_ptr<IContainer> value);
  /// Keeps `value` and registers it in the current container as IPluginsManager, without the
  /// container owning it. ArgumentNullException ("value") for null.
  CorvaneConfig& SetPluginsManager(std::shared_ptr<IPluginsManager> value);
  CorvaneConfig& UsePlugin();

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<IContainer> m_container;
  std::shared_ptr<IPluginsManager> m_pluginsManager;
  std::atomic<bool> m_isUsePlugin{false};
};

/// Calls `action` with the configuration's plugin manager, unless `action` is empty. What the
/// action throws passes to the caller.
CorvaneConfig& ConfigurePlugins(CorvaneConfig& config, const std::function<void(IPluginsManager&)>& action);
/// Calls `action` with the configuration's container, unless `action` is empty.
CorvaneConfig& ConfigureContainer(CorvaneConfig& config, const std::function<void(IContainer&)>& action);

}  // namespace Corvane
