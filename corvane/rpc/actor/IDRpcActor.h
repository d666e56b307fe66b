#pragma once

#include <memory>
#include <string>

#include <corvane/rpc/invoke/IRpcClient.h>

namespace Corvane {

class IRpcActor;

/// An RPC client whose every call goes to one other client of the same service, through the
/// target-ID forms of an actor (an RpcActor, or a transport that is one), so that code that knows
/// only IRpcClient, such as a generated proxy, can call that client:
///
///   std::shared_ptr<IRpcClient> other = CreateIDRpcClient(client, "other-client");
///   int32_t sum = other->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// From a client the calls are relayed by the service; on a service they go straight to that
/// client's connection. Results and failures are those of the actor's target-ID calls: an empty
/// target ID fails at the first call with ArgumentException "“targetId”不能为 null 或空。"
/// before anything is sent, and an ID that the service does not have ends in
/// ClientNotFindException.
///
/// Holds no state of its own: TryCanInvoke is the actor's, shared with every other user of it.
/// Dispose disposes the actor, that is the whole connection its other users share; dropping the
/// wrapper does not. Safe to use from any thread, as the actor is.
class IDRpcActor : public IRpcClient {
 public:
  /// ArgumentNullException ("rpcActor") when `rpcActor` is null; `targetId` is checked at each call.
  IDRpcActor(std::string targetId, std::shared_ptr<IRpcActor> rpcActor);

  const std::string& TargetId() const { return m_targetId; }

  CanInvokePredicate TryCanInvoke() const override;
  void SetTryCanInvoke(CanInvokePredicate predicate) override;

  /// The call with its TargetId set to this wrapper's target.
  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;

  /// Disposes the wrapped actor, and with it the connection.
  void Dispose() override;

 private:
  const std::string m_targetId;
  const std::shared_ptr<IRpcActor> m_rpcActor;
};

}  // namespace Corvane
