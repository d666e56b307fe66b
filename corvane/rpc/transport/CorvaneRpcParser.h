#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <corvane/rpc/registry/ActionMap.h>
#include <corvane/rpc/registry/IRpcParser.h>

namespace Corvane {

class CorvaneConfig;
class MethodInstance;

/// What makes a CorvaneRpc transport a parser of the method registry: its table of the methods it
/// offers the peer (those with a CorvaneRpcAttribute, under their invoke keys), kept current by
/// the registry. A transport derives from it and implements Dispose. Safe to use from any thread.
class CorvaneRpcParser : public virtual IRpcParser {
 public:
  std::shared_ptr<Corvane::RpcStore> RpcStore() const override;
  void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) override;
  void OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;
  void OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;

  Corvane::ActionMap& ActionMap() { return m_actionMap; }
  /// The method offered under `invokeKey`, or null.
  std::shared_ptr<MethodInstance> GetInvokeMethod(const std::string& invokeKey) const {
    return m_actionMap.GetMethodInstance(invokeKey);
  }

 protected:
  /// Joins the registry of `config` (the "RpcStore" key; a new store over the configuration's
  /// container when it has none) under `key`, learning every server registered there. A live
  /// parser under the same key fails with "相同键值得解析器已经存在。". Returns the store.
  std::shared_ptr<Corvane::RpcStore> JoinRpcStore(const CorvaneConfig& config, const std::string& key,
                                                  const std::shared_ptr<IRpcParser>& self);
  /// Leaves the registry, taking only this parser out of it.
  void LeaveRpcStore() noexcept;

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<Corvane::RpcStore> m_rpcStore;
  Corvane::ActionMap m_actionMap;
};

}  // namespace Corvane
