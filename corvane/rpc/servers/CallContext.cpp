#include <corvane/rpc/servers/CallContextTypeAttribute.h>

namespace Corvane {

void ICallContext::Describe(TypeBuilder<ICallContext>& type) {
  type.Name("ICallContext").With(CallContextTypeAttribute::For<ICallContext>());
}

}  // namespace Corvane
