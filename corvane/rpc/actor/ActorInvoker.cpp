#include <corvane/rpc/actor/ActorInvoker.h>

#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/waits/BoundedWait.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/invoke/CanceledPackage.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/invoke/SerializationSelector.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kWaitTimeoutText = "等待结果超时";
constexpr const char* kUnknownFeedbackText = "未知的反馈类型。";
constexpr const char* kMissingByRefText = "返回的引用参数少于调用的参数。";

}  // namespace

/// Ends the caller's wait and sends the cancel record when the caller's token stops during the
/// call. The wait ends first, so that an answer the cancelled method gives cannot count as the
/// call's result. It runs on the thread that stops the token, which must not fail for it.
struct ActorInvoker::CancelSender {
  RpcActor* Actor;
  ReplyWaits::Pending* Wait;
  CanceledPackage Record;

  void operator()() const noexcept {
    Wait->Cancel();
    try {
      SendRecord(*Actor, U::P_204_CancelInvoke, Record);
    } catch (...) {
      if (auto logger = Actor->Logger()) Exception(*logger, Actor, std::current_exception());
    }
  }
};

void ActorInvoker::Register(RpcDispatcher& dispatcher) {
  dispatcher.Handle(U::P_1200_Invoke_Response, [this](const MessageBody& message) { OnResponse(message); },
                    {RoutingRule::Kind::Unchecked});
}

RpcCallResult ActorInvoker::Invoke(const RpcCall& call, const std::optional<std::string>& routedTo) {
  if (m_actor.IsDisposing()) throw NotConnectedException();
  const IInvokeOption& option = call.Option != nullptr ? *call.Option : InvokeOption::WaitInvoke;
  auto request = std::make_shared<CorvaneRpcPackage>();
  request->LoadInvokeOption(&option);
  const FeedbackType feedback = option.FeedbackType();
  if (feedback > FeedbackType::WaitInvoke) throw ArgumentException(kUnknownFeedbackText, "FeedbackType");
  std::stop_token token = option.Token();
  if (token.stop_requested()) return {};

  std::shared_ptr<const SerializationSelector> selector = m_actor.SerializationSelector();
  if (!selector) throw InvalidOperationException("没有设置序列化选择器。");
  request->SetMethodName(call.InvokeKey);
  request->SetSourceId(m_actor.ID());
  request->SetRoute(routedTo.has_value());
  request->SetTargetId(routedTo);
  request->SetParametersBytes(selector->SerializeParameters(request->SerializationType(), call.Parameters));

  ReplyWaits::Pending pending = m_waits.Expect(
      request,
      {.ResponseProtocol = U::P_1200_Invoke_Response, .Routed = routedTo.has_value(), .TargetId = routedTo},
      routedTo.has_value());
  pending.SetCancellationToken(token);
  SendRecord(m_actor, U::P_200_Invoke_Request, *request);
  // Registered after the request left, so that a stop arriving meanwhile cancels what was sent.
  std::optional<std::stop_callback<CancelSender>> cancel;
  if (token.stop_possible()) {
    CanceledPackage record;
    record.SetRoute(routedTo.has_value());
    record.SetSourceId(request->SourceId());
    record.SetTargetId(routedTo);
    record.SetSign(pending.Sign());
    cancel.emplace(token, CancelSender{&m_actor, &pending, std::move(record)});
  }
  if (feedback == FeedbackType::OnlySend) return {};

  switch (WaitForReply(pending, option.Timeout(), token)) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      throw TimeoutException(kWaitTimeoutText);
    case WaitDataStatus::Canceled:
      if (token.stop_requested()) return {};
      throw NotConnectedException();
    default:
      throw NotConnectedException();
  }
  if (feedback == FeedbackType::WaitSend) return {};
  std::shared_ptr<CorvaneRpcPackage> reply = pending.Reply<CorvaneRpcPackage>();
  reply->ThrowStatus();
  return ReadResult(call, *reply);
}

WaitDataStatus ActorInvoker::WaitForReply(ReplyWaits::Pending& pending, std::chrono::milliseconds timeout,
                                          const std::stop_token& token) const {
  using Clock = std::chrono::steady_clock;
  // A stop of the caller's token wakes a sleeping wait only, so a call that can be stopped sleeps.
  if (token.stop_possible()) return pending.Wait(timeout);
  const Clock::time_point deadline = Clock::now() + BoundedWait(timeout);
  m_actor.ReceiveInPlace([&pending] { return pending.HasOutcome(); }, deadline);
  // Picks up what the receiving delivered, or sleeps for the rest of the time when it could not
  // receive in place.
  return pending.Wait(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

RpcCallResult ActorInvoker::ReadResult(const RpcCall& call, const CorvaneRpcPackage& reply) const {
  std::shared_ptr<const SerializationSelector> selector = m_actor.SerializationSelector();
  RpcCallResult result;
  if (call.ByRefTypes && reply.IsByRef()) {
    const std::vector<const TypeInfo*>& types = *call.ByRefTypes;
    if (reply.ParametersBytes().size() < types.size()) throw RpcException(kMissingByRefText);
    std::vector<Value> values(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
      if (types[i] != nullptr) {
        values[i] =
            selector->DeserializeParameter(reply.SerializationType(), reply.ParametersBytes()[i], *types[i]);
      }
    }
    result.Parameters = std::move(values);
  }
  if (call.ResultType != nullptr) {
    result.Result = selector->DeserializeParameter(reply.SerializationType(), reply.ReturnParameterBytes(),
                                                   *call.ResultType);
  }
  return result;
}

void ActorInvoker::OnResponse(const MessageBody& message) {
  auto reply = std::make_shared<CorvaneRpcPackage>(ReadRecord<CorvaneRpcPackage>(message.Payload()));
  const RouterPackage& header = *reply;
  m_waits.Deliver(message.Protocol(), reply, &header);
}

}  // namespace Corvane
