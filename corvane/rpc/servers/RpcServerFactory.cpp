#include <corvane/rpc/servers/RpcServerFactory.h>

#include <corvane/core/container/Injection.h>
#include <corvane/rpc/registry/MethodInstance.h>

namespace Corvane {

std::shared_ptr<IRpcServer> RpcServerFactory::Create(const std::shared_ptr<ICallContext>& callContext,
                                                     std::span<const Value> /*ps*/) {
  std::shared_ptr<MethodInstance> method = callContext ? callContext->MethodInstance() : nullptr;
  if (!method) throw ArgumentNullException("callContext");
  std::shared_ptr<IContainer> container = m_container.lock();
  if (!container) return nullptr;
  const RpcServerType& serverType = method->ServerType();
  std::shared_ptr<void> resolved = container->Resolve(serverType.Service());
  return resolved ? serverType.FromResolved(resolved) : nullptr;
}

void RpcServerFactory::Inject(InjectionBuilder<RpcServerFactory>& inject) {
  inject.Constructor<std::weak_ptr<IContainer>>();
}

}  // namespace Corvane
