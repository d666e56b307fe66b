#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/ActionMap.h>
#include <corvane/rpc/registry/IRpcParser.h>
#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

/// What makes a web dialect's plugin a parser of the method registry: its table from key to the
/// methods that carry the dialect's attribute (or whose server type does), kept current by the
/// store. Removing a server's keys removes each only while it maps to that server's method, so
/// unregistering a server that was refused for a taken key leaves the other server's method.
/// Safe to use from any thread.
class WebRpcParser : public virtual IRpcParser {
 public:
  std::shared_ptr<Corvane::RpcStore> RpcStore() const override;
  void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) override;
  void OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;
  void OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;
  /// Leaves the store, taking only this parser out of it.
  void Dispose() override;

  Corvane::ActionMap& ActionMap() { return m_actionMap; }
  const Corvane::ActionMap& ActionMap() const { return m_actionMap; }

 protected:
  explicit WebRpcParser(const RpcAttributeType& attributeType) : m_attributeType(attributeType) {}

  /// Adds `self` to `store` under `key` (the plugin's class name), which announces every server
  /// registered there. Nothing for a null store.
  static void Join(const std::shared_ptr<Corvane::RpcStore>& store, const std::string& key,
                   const std::shared_ptr<IRpcParser>& self);

 private:
  const RpcAttributeType& m_attributeType;
  mutable std::mutex m_mutex;
  std::shared_ptr<Corvane::RpcStore> m_rpcStore;
  Corvane::ActionMap m_actionMap;
};

/// What UseJsonRpc and UseXmlRpc do: a TPlugin over the store that the manager's container
/// holds at this moment (none before ConfigureRpcStore), registered in that container and added.
template <class TPlugin>
std::shared_ptr<TPlugin> UseParserPlugin(IPluginsManager& pluginsManager) {
  auto container = pluginsManager.Container();
  std::shared_ptr<RpcStore> store;
  if (container && IsRegistered<RpcStore>(*container)) store = Resolve<RpcStore>(*container);
  auto plugin = TPlugin::Create(store);
  if (container) RegisterSingleton(*container, std::weak_ptr<TPlugin>(plugin));
  pluginsManager.Add(plugin);
  return plugin;
}

}  // namespace Corvane
