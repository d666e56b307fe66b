#pragma once
// Reading the RPC methods of a server type from its description.

#include <memory>
#include <string>
#include <vector>

#include <corvane/core/TypeInfo.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/rpc/registry/RpcServerType.h>

namespace Corvane {

/// Identifies a method among its type's overloads: its name followed by the full names of its
/// parameter types, a by-reference one marked with "&" ("AddSystem.Int32System.Int32").
std::string GetMethodID(const MethodInfo& method);

/// The methods of `serverFromType`'s description that carry an RPC attribute, in declaration
/// order (of two with the same method ID the first counts), each with its filters: the method's
/// own, then those of the same method in `serverToType`'s description when the types differ.
/// The methods are enabled and not yet given a factory. RpcException
/// "函数：{0}，标识包含IncludeCallContext时，必须包含ICallContext或其派生类参数，且为第一参数。"
/// for a method flagged IncludeCallContext whose first parameter does not take a context.
///
/// Only the methods the description declares count: a server that offers a base class's method
/// declares it in its own Describe (type.Method("Add", &Base::Add)).
std::vector<std::shared_ptr<MethodInstance>> GetMethodInstances(const RpcServerType& serverFromType,
                                                                const RpcServerType& serverToType);
template <class T>
std::vector<std::shared_ptr<MethodInstance>> GetMethodInstances() {
  return GetMethodInstances(RpcServerType::Of<T>(), RpcServerType::Of<T>());
}

}  // namespace Corvane
