#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include <corvane/rpc/actor/ReplyWaits.h>

#include <corvane/rpc/invoke/RpcCall.h>

namespace Corvane {

class CorvaneRpcPackage;
class MessageBody;
class RpcActor;
class RpcDispatcher;

/// The caller's side of invoke: writes the request (-200), waits as the option's feedback type
/// says, and turns the reply (-1200) into a result or an exception. Cancelling the option's token
/// ends the wait and asks the callee to cancel the method (-204).
///
/// Outcomes: OnlySend returns once sent; WaitSend once the callee has the request; WaitInvoke
/// with the result. A time-out is TimeoutException "等待结果超时"; a failure status of the reply is
/// RpcException with its text (ClientNotFindException for a missing client); a close or dispose
/// of the connection during the wait is NotConnectedException "客户端没有连接。"; a stop of the
/// caller's own token returns without a result, and a token stopped before the call sends
/// nothing. Before anything is sent: NotConnectedException on a disposed actor, ArgumentException
/// for an option that is not an InvokeOption or an unknown feedback type, RpcException for a
/// serialization type nobody knows. The transport's send failure passes on. Any thread.
class ActorInvoker {
 public:
  ActorInvoker(RpcActor& actor, ReplyWaits& waits) : m_actor(actor), m_waits(waits) {}

  void Register(RpcDispatcher& dispatcher);

  /// Calls the peer, or with `routedTo` another client through the service.
  RpcCallResult Invoke(const RpcCall& call, const std::optional<std::string>& routedTo);

 private:
  struct CancelSender;

  WaitDataStatus WaitForReply(ReplyWaits::Pending& pending, std::chrono::milliseconds timeout,
                              const std::stop_token& token) const;
  RpcCallResult ReadResult(const RpcCall& call, const CorvaneRpcPackage& reply) const;
  void OnResponse(const MessageBody& message);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
};

}  // namespace Corvane
