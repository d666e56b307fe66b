#include <corvane/webrpc/common/WebRpcExecution.h>

#include <exception>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

InvokeResult ExecuteWebRpcCall(const std::shared_ptr<RpcStore>& store,
                               const std::shared_ptr<MethodInstance>& method,
                               const std::function<std::vector<Value>(const MethodInstance&)>& bind,
                               const std::shared_ptr<ICallContext>& callContext) {
  InvokeResult result;
  if (!method || !store) {
    result.Status = InvokeStatus::UnFound;
    return result;
  }
  if (!method->IsEnable()) {
    result.Status = InvokeStatus::UnEnable;
    return result;
  }
  try {
    std::vector<Value> arguments = bind(*method);
    return store->Execute(arguments, callContext);
  } catch (...) {
    result.Status = InvokeStatus::Exception;
    result.Message = ExceptionMessage(std::current_exception());
    return result;
  }
}

std::shared_ptr<ITcpClientBase> SharedConnection(ITcpClientBase& client) {
  auto* connection = dynamic_cast<TcpConnectionBase*>(&client);
  if (connection == nullptr) return nullptr;
  return std::dynamic_pointer_cast<ITcpClientBase>(connection->shared_from_this());
}

Value MissingArgument(const ParameterInfo& parameter, bool useDefault) {
  if (useDefault && parameter.DefaultValue) return *parameter.DefaultValue;
  const TypeInfo& type = parameter.Type();
  if (!type.IsValueType() || !type.CanCreate()) return Value();
  return type.CreateValue();
}

}  // namespace Corvane
