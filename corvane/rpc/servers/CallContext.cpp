#include <corvane/rpc/servers/CallContextTypeAttribute.h>
#include <corvane/rpc/servers/ICorvaneRpcCallContext.h>

namespace Corvane {

void ICallContext::Describe(TypeBuilder<ICallContext>& type) {
  type.Name("ICallContext").With(CallContextTypeAttribute::For<ICallContext>());
}

void ICorvaneRpcCallContext::Describe(TypeBuilder<ICorvaneRpcCallContext>& type) {
  type.Name("ICorvaneRpcCallContext").With(CallContextTypeAttribute::For<ICorvaneRpcCallContext>());
}

}  // namespace Corvane
