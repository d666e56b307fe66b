#pragma once
// Servers and a parser shared by the registry tests.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/container/Container.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/registry/ActionMap.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/CallContext.h>

namespace Corvane::Testing {

/// The example every user starts from.
struct Calculator : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }

  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
  }
};

/// A CorvaneRpc front end as the transports have it: an ActionMap fed by the store. With
/// `RefuseAfterAdding` it adds a server's keys and then fails, like a parser that does not clean
/// up after itself.
class TestParser : public IRpcParser {
 public:
  std::shared_ptr<Corvane::RpcStore> RpcStore() const override {
    std::lock_guard lock(m_mutex);
    return m_store;
  }
  void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) override {
    std::lock_guard lock(m_mutex);
    m_store = std::move(store);
  }
  void OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override {
    if (RefuseAfterAdding) {
      for (const auto& method : methods) Actions.Add(Key(*method), method);
      throw RpcException("refused");
    }
    Actions.AddMethods(methods, RpcAttributeType::Of<CorvaneRpcAttribute>());
  }
  void OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override {
    Actions.RemoveMethods(methods, RpcAttributeType::Of<CorvaneRpcAttribute>());
  }
  void Dispose() override { Disposed = true; }

  static std::string Key(const MethodInstance& method) {
    return method.GetAttribute<CorvaneRpcAttribute>()->GetInvokenKey(method);
  }

  ActionMap Actions;
  bool RefuseAfterAdding = false;
  std::atomic<bool> Disposed{false};

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<Corvane::RpcStore> m_store;
};

inline std::shared_ptr<RpcStore> NewStore() {
  return RpcStore::Create(Container::Create());
}

/// A context for calling `method` locally.
inline std::shared_ptr<CallContext> ContextFor(std::shared_ptr<MethodInstance> method) {
  return std::make_shared<CallContext>(nullptr, std::move(method));
}

}  // namespace Corvane::Testing
