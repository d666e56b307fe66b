#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/MethodInstance.h>

namespace Corvane {

/// A parser's table from invoke key (exact, case-sensitive) to method. Safe to use from any
/// thread; every operation is atomic.
class ActionMap {
 public:
  /// CorvaneException "调用键为{key}的函数已存在。" when the key is taken.
  void Add(const std::string& actionKey, const std::shared_ptr<MethodInstance>& methodInstance);
  /// The method of the key, or null.
  std::shared_ptr<MethodInstance> GetMethodInstance(const std::string& actionKey) const;
  /// True, with the method in `methodInstance`, when the key is present; else false and null.
  bool TryGetMethodInstance(const std::string& actionKey,
                            std::shared_ptr<MethodInstance>& methodInstance) const {
    methodInstance = GetMethodInstance(actionKey);
    return methodInstance != nullptr;
  }
  /// Removes the key; true when it was present.
  bool Remove(const std::string& actionKey);
  /// Removes the key only while it maps to `methodInstance`, so that unregistering one server
  /// never takes another server's key. True when it was removed.
  bool Remove(const std::string& actionKey, const MethodInstance& methodInstance);
  std::vector<std::string> ActionKeys() const;
  std::vector<std::shared_ptr<MethodInstance>> GetAllMethodInstances() const;
  std::vector<std::pair<std::string, std::shared_ptr<MethodInstance>>> Pairs() const;
  size_t Count() const;

  /// What a parser does when servers are registered: adds every method that has an attribute of
  /// `attributeType` (its own or its server type's) under that attribute's invoke key. All or
  /// nothing: on a taken key the keys added by this call are removed again and the error passes
  /// on.
  void AddMethods(std::span<const std::shared_ptr<MethodInstance>> methods,
                  const RpcAttributeType& attributeType);
  /// What a parser does when servers are unregistered: removes the keys of those methods, each
  /// only while it still maps to that method.
  void RemoveMethods(std::span<const std::shared_ptr<MethodInstance>> methods,
                     const RpcAttributeType& attributeType);

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, std::shared_ptr<MethodInstance>> m_actionMap;
};

}  // namespace Corvane
