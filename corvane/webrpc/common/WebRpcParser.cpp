#include <corvane/webrpc/common/WebRpcParser.h>

#include <utility>

#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

std::shared_ptr<RpcStore> WebRpcParser::RpcStore() const {
  std::lock_guard lock(m_mutex);
  return m_rpcStore;
}

void WebRpcParser::SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) {
  std::lock_guard lock(m_mutex);
  m_rpcStore = std::move(store);
}

void WebRpcParser::OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  m_actionMap.AddMethods(methods, m_attributeType);
}

void WebRpcParser::OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  m_actionMap.RemoveMethods(methods, m_attributeType);
}

void WebRpcParser::Dispose() {
  std::shared_ptr<Corvane::RpcStore> store;
  {
    std::lock_guard lock(m_mutex);
    store = std::move(m_rpcStore);
  }
  if (!store) return;
  try {
    store->RemoveRpcParser(*this);
  } catch (...) {
    // A store that is being disposed drops its parsers itself.
  }
}

void WebRpcParser::Join(const std::shared_ptr<Corvane::RpcStore>& store, const std::string& key,
                        const std::shared_ptr<IRpcParser>& self) {
  if (store) store->AddRpcParser(key, self, true);
}

}  // namespace Corvane
