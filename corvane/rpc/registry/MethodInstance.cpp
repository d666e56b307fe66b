#include <corvane/rpc/registry/MethodInstance.h>

#include <corvane/rpc/servers/CallContextTypeAttribute.h>
#include <corvane/rpc/servers/RpcServerFactory.h>

namespace Corvane {

namespace {

void AddFilters(const AttributeList& attributes,
                std::vector<std::shared_ptr<const IRpcActionFilter>>& filters) {
  for (const auto& attribute : attributes.Items()) {
    if (auto filter = std::dynamic_pointer_cast<const IRpcActionFilter>(attribute))
      filters.push_back(std::move(filter));
  }
}

// The context type the first parameter takes: a shared pointer to a type whose description
// carries the context attribute.
const CallContextTypeAttribute* ContextParameter(const MethodInfo& info) {
  if (info.Parameters().empty()) return nullptr;
  const ParameterInfo& first = info.Parameters().front();
  if (first.IsByRef()) return nullptr;
  const TypeInfo& type = first.Type();
  if (!type.IsPointer() || type.ElementType() == nullptr) return nullptr;
  return type.ElementType()->Attributes().Get<CallContextTypeAttribute>();
}

}  // namespace

MethodInstance::MethodInstance(const MethodInfo& info, const RpcServerType& serverType,
                               const MethodInfo* implementation)
    : Method(&info),
      m_serverType(serverType),
      m_rpcAttributes(info.Attributes().All<RpcAttribute>()),
      m_serverRpcAttributes(serverType.Info().Attributes().All<RpcAttribute>()) {
  for (const RpcAttribute* attribute : m_rpcAttributes) {
    m_methodFlags = m_methodFlags | attribute->MethodFlags;
  }
  for (const ParameterInfo& parameter : info.Parameters()) {
    m_parameterNames.push_back(parameter.Name);
    m_parameterTypes.push_back(&parameter.Type());
  }
  AddFilters(info.Attributes(), m_filters);
  if (implementation != nullptr && implementation != &info)
    AddFilters(implementation->Attributes(), m_filters);
  if (const CallContextTypeAttribute* context = ContextParameter(info)) m_boxCallContext = context->Box;
}

const RpcAttribute* MethodInstance::FindAttribute(RpcAttributeType::MatchFn match) const {
  for (const auto* group : {&m_rpcAttributes, &m_serverRpcAttributes}) {
    for (const RpcAttribute* attribute : *group) {
      if (const RpcAttribute* found = match(*attribute)) return found;
    }
  }
  return nullptr;
}

Value MethodInstance::CallContextArgument(const std::shared_ptr<ICallContext>& callContext) const {
  if (m_boxCallContext == nullptr) {
    throw InvalidOperationException("函数" + Name() + "的第一参数不是调用上下文。");
  }
  return m_boxCallContext(callContext);
}

}  // namespace Corvane
