#include <corvane/core/config/CorvaneConfig.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/container/Container.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/LoggerGroup.h>
#include <corvane/core/plugins/PluginsManager.h>

namespace Corvane {

CorvaneConfig::CorvaneConfig() {
  SetContainer(Corvane::Container::Create());
}

std::shared_ptr<IContainer> CorvaneConfig::Container() const {
  std::lock_guard lock(m_mutex);
  return m_container;
}

std::shared_ptr<IPluginsManager> CorvaneConfig::PluginsManager() const {
  std::lock_guard lock(m_mutex);
  return m_pluginsManager;
}

CorvaneConfig& CorvaneConfig::SetContainer(std::shared_ptr<IContainer> value) {
  if (!value) throw ArgumentNullException("value");
  if (!IsRegistered<ILog>(*value)) RegisterSingleton<ILog, LoggerGroup>(*value);
  {
    std::lock_guard lock(m_mutex);
    m_container = value;
  }
  return SetPluginsManager(std::make_shared<Corvane::PluginsManager>(std::move(value)));
}

CorvaneConfig& CorvaneConfig::SetPluginsManager(std::shared_ptr<IPluginsManager> value) {
  if (!value) throw ArgumentNullException("value");
  // The manager owns its container, so the container only refers back to it.
  RegisterSingleton<IPluginsManager>(*Container(), std::weak_ptr<IPluginsManager>(value));
  std::lock_guard lock(m_mutex);
  // The replaced manager leaves through `value`, after the lock.
  std::swap(m_pluginsManager, value);
  return *this;
}

CorvaneConfig& CorvaneConfig::UsePlugin() {
  SetIsUsePlugin(true);
  return *this;
}

CorvaneConfig& ConfigurePlugins(CorvaneConfig& config, const std::function<void(IPluginsManager&)>& action) {
  if (action) action(*config.PluginsManager());
  return config;
}

CorvaneConfig& ConfigureContainer(CorvaneConfig& config, const std::function<void(IContainer&)>& action) {
  if (action) action(*config.Container());
  return config;
}

}  // namespace Corvane
