#pragma once

#include <cstdint>

namespace Corvane {

/// A plugin. Plugin interfaces derive from it virtually and declare their handlers as
///   virtual void OnConnecting(ITcpClientBase& sender, ConnectingEventArgs& e) {}
/// with, where a handler has an asynchronous twin,
///   virtual Task<void> OnConnectingAsync(ITcpClientBase& sender, ConnectingEventArgs& e) { return
///   CompletedTask(); }
/// Its plugin manager owns a plugin, which holds the manager only weakly. The manager's container
/// refers to the plugin weakly, so a plugin may hold objects that hold the container.
class IPlugin {
 public:
  virtual ~IPlugin() = default;
  /// Plugins with a higher order receive events first.
  virtual int32_t Order() const = 0;
  virtual void SetOrder(int32_t order) = 0;
  virtual void Dispose() = 0;
};

/// Marks a plugin class of which one manager holds at most one instance:
///   class HeartbeatPlugin : public PluginBase, public ITcpPlugin, public SingletonPluginAttribute {...};
struct SingletonPluginAttribute {
  virtual ~SingletonPluginAttribute() = default;
};

}  // namespace Corvane
