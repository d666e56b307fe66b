#include <corvane/rpc/actor/IDRpcActor.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/actor/IRpcActor.h>

namespace Corvane {

IDRpcActor::IDRpcActor(std::string targetId, std::shared_ptr<IRpcActor> rpcActor)
    : m_targetId(std::move(targetId)), m_rpcActor(std::move(rpcActor)) {
  if (!m_rpcActor) throw ArgumentNullException("rpcActor");
}

IRpcClient::CanInvokePredicate IDRpcActor::TryCanInvoke() const {
  return m_rpcActor->TryCanInvoke();
}

void IDRpcActor::SetTryCanInvoke(CanInvokePredicate predicate) {
  m_rpcActor->SetTryCanInvoke(std::move(predicate));
}

RpcCallResult IDRpcActor::InvokeBoxed(const RpcCall& call) {
  RpcCall addressed = call;
  addressed.TargetId = m_targetId;
  return m_rpcActor->InvokeBoxed(addressed);
}

Task<RpcCallResult> IDRpcActor::InvokeBoxedAsync(RpcCall call) {
  call.TargetId = m_targetId;
  return m_rpcActor->InvokeBoxedAsync(std::move(call));
}

void IDRpcActor::Dispose() {
  m_rpcActor->Dispose();
}

}  // namespace Corvane
