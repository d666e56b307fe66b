#include <corvane/rpc/actor/ActorPing.h>

#include <memory>

#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitPingPackage.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

}  // namespace

void ActorPing::Register(RpcDispatcher& dispatcher) {
  RoutingRule checked{
      RoutingRule::Kind::Checked, "ping",
      [this](const MessageBody& request, CorvaneStatus status, std::optional<std::string> reason) {
        WaitPingPackage answer = ReadRecord<WaitPingPackage>(request.Payload());
        answer.SetStatus(ToValue(status));
        answer.SetMessage(std::move(reason));
        answer.SwitchId();
        SendRecord(m_actor, U::P_1002_Ping_Response, answer);
      }};
  dispatcher.Handle(
      U::P_2_Ping_Request, [this](const MessageBody& message) { OnRequest(message); }, std::move(checked));
  dispatcher.Handle(U::P_1002_Ping_Response, [this](const MessageBody& message) { OnResponse(message); },
                    {RoutingRule::Kind::Unchecked});
}

bool ActorPing::Ping(const std::optional<std::string>& targetId, std::chrono::milliseconds timeout) noexcept {
  try {
    auto request = std::make_shared<WaitPingPackage>();
    const bool routed = HasValue(targetId);
    request->SetRoute(routed);
    request->SetSourceId(m_actor.ID());
    request->SetTargetId(targetId);
    ReplyWaits::Pending pending = m_waits.Expect(
        request, {.ResponseProtocol = U::P_1002_Ping_Response, .Routed = routed, .TargetId = targetId});
    SendRecord(m_actor, U::P_2_Ping_Request, *request);
    if (pending.Wait(timeout) != WaitDataStatus::SetRunning) return false;
    return pending.Reply<WaitPingPackage>()->Status() == ToValue(CorvaneStatus::Success);
  } catch (...) {
    return false;
  }
}

void ActorPing::OnRequest(const MessageBody& message) {
  WaitPingPackage request = ReadRecord<WaitPingPackage>(message.Payload());
  request.SetStatus(ToValue(CorvaneStatus::Success));
  request.SwitchId();
  SendRecord(m_actor, U::P_1002_Ping_Response, request);
}

void ActorPing::OnResponse(const MessageBody& message) {
  auto reply = std::make_shared<WaitPingPackage>(ReadRecord<WaitPingPackage>(message.Payload()));
  const RouterPackage& header = *reply;
  m_waits.Deliver(message.Protocol(), reply, &header);
}

}  // namespace Corvane
