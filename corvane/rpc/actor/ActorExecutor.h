#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/Value.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/rpc/actor/CallContextTable.h>
#include <corvane/rpc/registry/InvokeResult.h>

namespace Corvane {

class CorvaneRpcPackage;
class MessageBody;
class MethodInstance;
class RpcActor;
class RpcDispatcher;

/// The callee's side of invoke: runs the peer's requests (-200) and answers them (-1200), and
/// cancels running calls on request (-204) or when the connection closes.
///
/// The receive path reads a request, looks its method up and registers the call's context (with
/// its token source) before it hands the call on through AfterReceive (on the receiving thread
/// once receiving has moved on, else on the worker pool), so a cancellation is never lost and
/// calls of one peer run side by side. Then: the early reply of a WaitSend call,
/// the arguments, the method through the registry's Execute (filters included), the reply. The
/// reply of a call begun before the connection closed is not sent. Failures that leave no reply
/// (a result that cannot be serialized, a send on a closed connection) are logged; the caller
/// then runs into its time-out.
class ActorExecutor {
 public:
  explicit ActorExecutor(RpcActor& actor) : m_actor(actor) {}

  void Register(RpcDispatcher& dispatcher);
  /// Stops the token of every running call and forgets them.
  void CancelAll() { m_contexts.CancelAll(); }
  /// True while a received call is queued or running (its reply not yet sent).
  bool HasRunningCalls() const { return m_running.load(std::memory_order_acquire) > 0; }

 private:
  struct Call {
    std::shared_ptr<CorvaneRpcPackage> Request;
    std::shared_ptr<MethodInstance> Method;
    std::shared_ptr<CorvaneRpcCallContext> Context;
    CallKey Key;
    uint64_t Generation = 0;
  };

  void OnRequest(const MessageBody& message);
  void OnCancel(const MessageBody& message);
  void AnswerUnrouted(const MessageBody& request, CorvaneStatus status, std::optional<std::string> message);
  void Run(Call& call);
  InvokeResult Execute(const Call& call, std::vector<Value>& arguments) const;
  std::vector<Value> ReadArguments(const Call& call) const;
  void Answer(const Call& call, const InvokeResult& outcome, std::vector<Value>& arguments);
  void SendReply(const Call& call, const CorvaneRpcPackage& reply);

  RpcActor& m_actor;
  CallContextTable m_contexts;
  std::atomic<int32_t> m_running{0};
};

}  // namespace Corvane
