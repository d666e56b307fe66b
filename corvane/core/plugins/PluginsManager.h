#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <corvane/core/plugins/IPluginsManager.h>

namespace Corvane {

/// The plugin manager of one configuration. It owns its plugins and keeps its container alive;
/// the container refers back to the manager and to each plugin only weakly. Changes replace the plugin list
/// as a whole, so a Raise in progress walks the list it started with, and plugins are disposed outside the
/// manager's lock; a handler may therefore remove or clear plugins while it runs.
class PluginsManager final : public IPluginsManager {
 public:
  /// ArgumentNullException ("container") for a null container.
  explicit PluginsManager(std::shared_ptr<IContainer> container);

  bool Enable() const override { return m_enable.load(std::memory_order_relaxed); }
  void SetEnable(bool enable) override { m_enable.store(enable, std::memory_order_relaxed); }
  std::shared_ptr<IContainer> Container() const override { return m_container; }

  void Remove(const std::shared_ptr<IPlugin>& plugin) override;
  void Remove(std::type_index type) override;
  void Clear() override;
  std::shared_ptr<const PluginList> Plugins() const override;

 protected:
  void AddPlugin(std::shared_ptr<IPlugin> plugin, AddedType type) override;
  void OnHandlerFailed(std::exception_ptr error) noexcept override;

 private:
  /// Replaces the list with `plugins` minus those `remove` picks, and returns the picked ones.
  template <class Pick>
  PluginList Take(Pick remove);

  const std::shared_ptr<IContainer> m_container;
  std::atomic<bool> m_enable{true};
  mutable std::mutex m_mutex;
  std::shared_ptr<const PluginList> m_plugins;
};

}  // namespace Corvane
