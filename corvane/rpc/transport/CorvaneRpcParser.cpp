#include <corvane/rpc/transport/CorvaneRpcParser.h>

#include <utility>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

std::shared_ptr<RpcStore> CorvaneRpcParser::RpcStore() const {
  std::lock_guard lock(m_mutex);
  return m_rpcStore;
}

void CorvaneRpcParser::SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) {
  std::lock_guard lock(m_mutex);
  m_rpcStore = std::move(store);
}

void CorvaneRpcParser::OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  m_actionMap.AddMethods(methods, RpcAttributeType::Of<CorvaneRpcAttribute>());
}

void CorvaneRpcParser::OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  m_actionMap.RemoveMethods(methods, RpcAttributeType::Of<CorvaneRpcAttribute>());
}

std::shared_ptr<RpcStore> CorvaneRpcParser::JoinRpcStore(const CorvaneConfig& config, const std::string& key,
                                                         const std::shared_ptr<IRpcParser>& self) {
  auto store = config.GetValue(RpcConfigExtensions::RpcStoreProperty());
  if (!store) store = Corvane::RpcStore::Create(config.Container());
  store->AddRpcParser(key, self, true);
  return store;
}

void CorvaneRpcParser::LeaveRpcStore() noexcept {
  if (auto store = RpcStore()) {
    try {
      store->RemoveRpcParser(*this);
    } catch (...) {
      // A store that is being disposed drops its parsers itself.
    }
  }
}

}  // namespace Corvane
