#include <corvane/rpc/actor/ActorExecutor.h>

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <corvane/core/AfterReceive.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/invoke/CanceledPackage.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/SerializationSelector.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kNoStoreText = "没有设置方法注册表。";
constexpr const char* kNoSelectorText = "没有设置序列化选择器。";
constexpr const char* kTooManyArgumentsText = "参数数量多于方法的参数。";

// A call relayed by the service is told apart by the client it came from.
CallKey KeyOf(const RouterPackage& record, int64_t sign) {
  if (!record.Route()) return {sign, std::nullopt};
  return {sign, record.SourceId().value_or(std::string())};
}

// The answer to `request`: its header turned back to the sender (Route stays, so that a relayed
// call's answer is relayed back), its message, sign, serialization and feedback, and `status`.
CorvaneRpcPackage ReplyTo(const CorvaneRpcPackage& request, CorvaneStatus status) {
  CorvaneRpcPackage reply;
  reply.SetRoute(request.Route());
  reply.SetSourceId(request.SourceId());
  reply.SetTargetId(request.TargetId());
  reply.SwitchId();
  reply.SetMessage(request.Message());
  reply.SetSign(request.Sign());
  reply.SetStatus(ToValue(status));
  reply.SetSerializationType(request.SerializationType());
  reply.SetFeedback(request.Feedback());
  reply.SetIsByRef(request.IsByRef());
  reply.SetReturnParameterBytes(request.ReturnParameterBytes());
  return reply;
}

// A failure answer gives the request's arguments back as they came.
CorvaneRpcPackage FailureReply(const CorvaneRpcPackage& request, CorvaneStatus status) {
  CorvaneRpcPackage reply = ReplyTo(request, status);
  reply.SetParametersBytes(request.ParametersBytes());
  return reply;
}

}  // namespace

void ActorExecutor::Register(RpcDispatcher& dispatcher) {
  dispatcher.Handle(
      U::P_200_Invoke_Request, [this](const MessageBody& message) { OnRequest(message); },
      {RoutingRule::Kind::Checked, "rpc",
       [this](const MessageBody& request, CorvaneStatus status, std::optional<std::string> reason) {
         AnswerUnrouted(request, status, std::move(reason));
       }});
  dispatcher.Handle(U::P_204_CancelInvoke, [this](const MessageBody& message) { OnCancel(message); },
                    {RoutingRule::Kind::Unchecked});
}

void ActorExecutor::OnRequest(const MessageBody& message) {
  Call call;
  call.Request = std::make_shared<CorvaneRpcPackage>(ReadRecord<CorvaneRpcPackage>(message.Payload()));
  call.Key = KeyOf(*call.Request, call.Request->Sign());
  call.Generation = m_actor.Generation();
  auto callbacks = m_actor.CallbacksSnapshot();
  const auto& methodName = call.Request->MethodName();
  if (callbacks->GetInvokeMethod && methodName) call.Method = callbacks->GetInvokeMethod(*methodName);
  if (call.Method && call.Method->IsEnable()) {
    call.Context = std::make_shared<CorvaneRpcCallContext>(m_actor.Caller(), call.Method, call.Request);
    // A sign the peer uses twice runs without a table entry: the first call keeps its own.
    m_contexts.Add(call.Key, call.Context);
  }
  m_running.fetch_add(1, std::memory_order_acq_rel);
  try {
    AfterReceive::Post([self = m_actor.shared_from_this(), this, call = std::move(call)]() mutable {
      Run(call);
      m_running.fetch_sub(1, std::memory_order_acq_rel);
    });
  } catch (...) {
    m_running.fetch_sub(1, std::memory_order_acq_rel);
    throw;
  }
}

void ActorExecutor::OnCancel(const MessageBody& message) {
  CanceledPackage record = ReadRecord<CanceledPackage>(message.Payload());
  m_contexts.Cancel(KeyOf(record, record.Sign()));
}

void ActorExecutor::AnswerUnrouted(const MessageBody& request, CorvaneStatus status,
                                   std::optional<std::string> reason) {
  CorvaneRpcPackage received = ReadRecord<CorvaneRpcPackage>(request.Payload());
  CorvaneRpcPackage answer;
  answer.SetRoute(received.Route());
  answer.SetSourceId(received.TargetId());
  answer.SetTargetId(received.SourceId());
  answer.SetMessage(std::move(reason));
  answer.SetSign(received.Sign());
  answer.SetStatus(ToValue(status));
  SendRecord(m_actor, U::P_1200_Invoke_Response, answer);
}

void ActorExecutor::Run(Call& call) {
  std::vector<Value> arguments;
  std::optional<InvokeResult> outcome;
  try {
    // A WaitSend caller is released before the method runs; if that fails, the method does not run.
    if (call.Request->Feedback() == FeedbackType::WaitSend)
      SendReply(call, ReplyTo(*call.Request, CorvaneStatus::Success));
    outcome = Execute(call, arguments);
  } catch (...) {
    if (auto logger = m_actor.Logger()) Exception(*logger, &m_actor, std::current_exception());
  }
  if (call.Context) m_contexts.Remove(call.Key, *call.Context);
  if (!outcome || call.Request->Feedback() == FeedbackType::OnlySend) return;
  try {
    Answer(call, *outcome, arguments);
  } catch (...) {
    if (auto logger = m_actor.Logger()) Exception(*logger, &m_actor, std::current_exception());
  }
}

InvokeResult ActorExecutor::Execute(const Call& call, std::vector<Value>& arguments) const {
  if (!call.Method) return {InvokeStatus::UnFound};
  if (!call.Context) return {InvokeStatus::UnEnable};
  try {
    arguments = ReadArguments(call);
  } catch (...) {
    return {InvokeStatus::Exception, ExceptionMessage(std::current_exception())};
  }
  std::shared_ptr<RpcStore> store = m_actor.RpcStore();
  if (!store) return {InvokeStatus::Exception, kNoStoreText};
  return store->Execute(arguments, call.Context);
}

std::vector<Value> ActorExecutor::ReadArguments(const Call& call) const {
  std::shared_ptr<const SerializationSelector> selector = m_actor.SerializationSelector();
  if (!selector) throw InvalidOperationException(kNoSelectorText);
  const MethodInstance& method = *call.Method;
  const CorvaneRpcPackage& request = *call.Request;
  const std::vector<const TypeInfo*>& types = method.ParameterTypes();
  if (!HasFlag(method.MethodFlags(), MethodFlags::IncludeCallContext))
    return selector->DeserializeParameters(request.SerializationType(), request.ParametersBytes(), types);

  const ParameterBytesList& received = request.ParametersBytes();
  if (types.empty() || received.size() > types.size() - 1) throw RpcException(kTooManyArgumentsText);
  std::vector<Value> arguments(types.size());
  arguments[0] = method.CallContextArgument(call.Context);
  for (size_t i = 0; i < received.size(); ++i) {
    arguments[i + 1] =
        selector->DeserializeParameter(request.SerializationType(), received[i], *types[i + 1]);
  }
  return arguments;
}

void ActorExecutor::Answer(const Call& call, const InvokeResult& outcome, std::vector<Value>& arguments) {
  const CorvaneRpcPackage& request = *call.Request;
  switch (outcome.Status) {
    case InvokeStatus::UnFound:
      return SendReply(call, FailureReply(request, CorvaneStatus::RpcMethodNotFind));
    case InvokeStatus::UnEnable:
      return SendReply(call, FailureReply(request, CorvaneStatus::RpcMethodDisable));
    case InvokeStatus::InvocationException:
    case InvokeStatus::Exception: {
      CorvaneRpcPackage reply = FailureReply(request, outcome.Status == InvokeStatus::Exception
                                                          ? CorvaneStatus::Exception
                                                          : CorvaneStatus::RpcInvokeException);
      reply.SetMessage(outcome.Message);
      return SendReply(call, reply);
    }
    case InvokeStatus::Success:
      break;
    default:  // a filter left the call unfinished: no answer
      return;
  }
  std::shared_ptr<const SerializationSelector> selector = m_actor.SerializationSelector();
  const MethodInstance& method = *call.Method;
  CorvaneRpcPackage reply = ReplyTo(request, CorvaneStatus::Success);
  reply.SetReturnParameterBytes(
      method.HasReturn() ? selector->SerializeParameter(request.SerializationType(), outcome.Result)
                         : std::nullopt);
  reply.SetIsByRef(method.IsByRef());
  if (method.IsByRef()) {
    const size_t skipped = HasFlag(method.MethodFlags(), MethodFlags::IncludeCallContext) ? 1 : 0;
    reply.SetParametersBytes(selector->SerializeParameters(
        request.SerializationType(), std::span<const Value>(arguments).subspan(skipped)));
  }
  SendReply(call, reply);
}

void ActorExecutor::SendReply(const Call& call, const CorvaneRpcPackage& reply) {
  // Work begun for an earlier connection of a reused actor does not answer on the current one.
  if (m_actor.Generation() != call.Generation) return;
  SendRecord(m_actor, U::P_1200_Invoke_Response, reply);
}

}  // namespace Corvane
