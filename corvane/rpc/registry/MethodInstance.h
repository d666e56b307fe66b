#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <corvane/core/Value.h>
#include <corvane/core/reflection/Method.h>
#include <corvane/rpc/attributes/IRpcActionFilter.h>
#include <corvane/rpc/attributes/RpcAttribute.h>
#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/MethodFlags.h>
#include <corvane/rpc/registry/RpcServerType.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

class IRpcServerFactory;

/// One RPC method as the registry offers it: the described method of a server type, with its
/// RPC attributes, filters, flags and server factory. Registration makes it and shares it (by
/// std::shared_ptr) with every parser. Registration sets everything before the method is
/// announced; afterwards only IsEnable changes, atomically, and is read at every call. Use it
/// from any thread.
class MethodInstance : public Method {
 public:
  /// `info` is a method of `serverType`'s description; `implementation`, when given, is the
  /// same method in the implementing class's description, whose filters follow the method's own.
  MethodInstance(const MethodInfo& info, const RpcServerType& serverType,
                 const MethodInfo* implementation = nullptr);

  /// The type under which the server was registered.
  const RpcServerType& ServerType() const { return m_serverType; }

  /// True at creation. A call of a disabled method is refused.
  bool IsEnable() const { return m_isEnable.load(std::memory_order_acquire); }
  void SetIsEnable(bool value) { m_isEnable.store(value, std::memory_order_release); }
  /// One server object serves every call (false for transient servers).
  bool IsSingleton() const { return m_isSingleton; }
  void SetIsSingleton(bool value) { m_isSingleton = value; }
  std::shared_ptr<IRpcServerFactory> ServerFactory() const { return m_serverFactory; }
  void SetServerFactory(std::shared_ptr<IRpcServerFactory> value) { m_serverFactory = std::move(value); }

  /// The union of the flags of the method's RPC attributes.
  Corvane::MethodFlags MethodFlags() const { return m_methodFlags; }
  const std::vector<ParameterInfo>& Parameters() const { return Info().Parameters(); }
  const std::vector<std::string>& ParameterNames() const { return m_parameterNames; }
  /// The parameters' types in order; a by-reference parameter gives the type it refers to.
  const std::vector<const TypeInfo*>& ParameterTypes() const { return m_parameterTypes; }
  /// The filters Execute runs around the method, in order; empty when there are none.
  const std::vector<std::shared_ptr<const IRpcActionFilter>>& Filters() const { return m_filters; }

  /// The RPC attributes on the method, in order.
  const std::vector<const RpcAttribute*>& RpcAttributes() const { return m_rpcAttributes; }
  /// The RPC attributes on the server type's description.
  const std::vector<const RpcAttribute*>& ServerRpcAttributes() const { return m_serverRpcAttributes; }
  /// The first of the method's RPC attributes of this class (or derived from it); when it has
  /// none, the first such attribute of the server type; otherwise null.
  const RpcAttribute* GetAttribute(const RpcAttributeType& attributeType) const {
    return FindAttribute(attributeType.Matcher());
  }
  template <class A>
  const A* GetAttribute() const {
    return dynamic_cast<const A*>(FindAttribute([](const Attribute& attribute) -> const RpcAttribute* {
      return dynamic_cast<const A*>(&attribute);
    }));
  }

  /// The call context boxed as this method's first parameter expects it (with
  /// MethodFlags::IncludeCallContext). InvalidOperationException when the method takes no
  /// context; InvalidCastException when the context is not of the parameter's type.
  Value CallContextArgument(const std::shared_ptr<ICallContext>& callContext) const;
  /// The first parameter is a std::shared_ptr to ICallContext or to a described type derived
  /// from it.
  bool HasCallContextParameter() const { return m_boxCallContext != nullptr; }

 private:
  const RpcAttribute* FindAttribute(RpcAttributeType::MatchFn match) const;

  const RpcServerType& m_serverType;
  std::atomic<bool> m_isEnable{true};
  bool m_isSingleton = false;
  std::shared_ptr<IRpcServerFactory> m_serverFactory;
  Corvane::MethodFlags m_methodFlags = Corvane::MethodFlags::None;
  std::vector<std::string> m_parameterNames;
  std::vector<const TypeInfo*> m_parameterTypes;
  std::vector<std::shared_ptr<const IRpcActionFilter>> m_filters;
  std::vector<const RpcAttribute*> m_rpcAttributes;
  std::vector<const RpcAttribute*> m_serverRpcAttributes;
  Value (*m_boxCallContext)(const std::shared_ptr<ICallContext>& context) = nullptr;
};

}  // namespace Corvane
