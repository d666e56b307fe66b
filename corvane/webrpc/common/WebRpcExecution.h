#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <corvane/core/Value.h>
#include <corvane/rpc/registry/InvokeResult.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

class ITcpClientBase;

/// The steps every web dialect takes once it has found the method a request names: the
/// method's state, the binding of the request's arguments, the server object and the registry's
/// execution. Statuses, in this order: UnFound without a method or a store, UnEnable for a
/// disabled method, Exception with the failure's text when `bind` throws, else the outcome of
/// RpcStore::Execute. A failure of the server factory or of the registry itself (a disposed
/// store) is Exception with its message too; nothing leaves this function.
///
/// `bind` receives the method and returns the argument list, one entry per parameter.
InvokeResult ExecuteWebRpcCall(const std::shared_ptr<RpcStore>& store,
                               const std::shared_ptr<MethodInstance>& method,
                               const std::function<std::vector<Value>(const MethodInstance&)>& bind,
                               const std::shared_ptr<ICallContext>& callContext);

/// The connection as a shared pointer (null when it is not one of the socket layer's), so
/// that work queued for a request keeps it alive.
std::shared_ptr<ITcpClientBase> SharedConnection(ITcpClientBase& client);

/// The argument for a parameter the request leaves out: its declared default when `useDefault`
/// and it has one, else the default of its type (null for a reference or text type).
Value MissingArgument(const ParameterInfo& parameter, bool useDefault);

}  // namespace Corvane
