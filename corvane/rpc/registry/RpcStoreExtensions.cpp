#include <corvane/rpc/registry/RpcStoreExtensions.h>

namespace Corvane {

int32_t RegisterAllServer(RpcStore& store, const std::vector<RpcServerRegistration>& servers) {
  for (const RpcServerRegistration& server : servers) store.RegisterServer(server);
  return static_cast<int32_t>(servers.size());
}

std::shared_ptr<RpcStore> StoreOf(const IRpcParser& parser) {
  std::shared_ptr<RpcStore> store = parser.RpcStore();
  if (!store)
    throw ArgumentNullException("RpcStore", "RpcStore为空，这一般是该解析器没有完成初始化配置所导致的。");
  return store;
}

int32_t UnregisterServer(IRpcParser& parser, const IRpcServer& provider) {
  return StoreOf(parser)->UnregisterServer(provider);
}

int32_t RegisterAllServer(IRpcParser& parser, const std::vector<RpcServerRegistration>& servers) {
  return RegisterAllServer(*StoreOf(parser), servers);
}

}  // namespace Corvane
