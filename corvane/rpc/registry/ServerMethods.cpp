#include <corvane/rpc/registry/ServerMethods.h>

#include <unordered_set>

#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/RpcException.h>

namespace Corvane {

namespace {

constexpr const char* kContextParameterText =
    "函数：{0}，标识包含{1}时，必须包含{2}或其派生类参数，且为第一参数。";

// "Int32 Add(Int32, Int32&)", for messages.
std::string SignatureText(const MethodInfo& method) {
  std::string text = method.ReturnType().Name() + " " + method.Name() + "(";
  for (size_t i = 0; i < method.Parameters().size(); ++i) {
    const ParameterInfo& parameter = method.Parameters()[i];
    if (i > 0) text += ", ";
    text += parameter.Type().Name() + (parameter.IsByRef() ? "&" : "");
  }
  return text + ")";
}

const MethodInfo* FindByID(const TypeInfo& type, const std::string& id) {
  for (const MethodInfo& method : type.Methods()) {
    if (GetMethodID(method) == id) return &method;
  }
  return nullptr;
}

}  // namespace

std::string GetMethodID(const MethodInfo& method) {
  std::string id = method.Name();
  for (const ParameterInfo& parameter : method.Parameters()) {
    id += parameter.Type().FullName();
    if (parameter.IsByRef()) id += "&";
  }
  return id;
}

std::vector<std::shared_ptr<MethodInstance>> GetMethodInstances(const RpcServerType& serverFromType,
                                                                const RpcServerType& serverToType) {
  const bool sameType = &serverFromType == &serverToType;
  std::vector<std::shared_ptr<MethodInstance>> methods;
  std::unordered_set<std::string> seen;
  for (const MethodInfo& method : serverFromType.Info().Methods()) {
    std::string id = GetMethodID(method);
    if (!seen.insert(id).second || !method.Attributes().Has<RpcAttribute>()) continue;
    const MethodInfo* implementation = sameType ? nullptr : FindByID(serverToType.Info(), id);
    auto instance = std::make_shared<MethodInstance>(method, serverFromType, implementation);
    if (HasFlag(instance->MethodFlags(), MethodFlags::IncludeCallContext) &&
        !instance->HasCallContextParameter()) {
      throw RpcException(
          Format(kContextParameterText, {SignatureText(method), "IncludeCallContext", "ICallContext"}));
    }
    methods.push_back(std::move(instance));
  }
  return methods;
}

}  // namespace Corvane
