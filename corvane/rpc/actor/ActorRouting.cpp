#include <corvane/rpc/actor/ActorRouting.h>

#include <memory>
#include <string_view>
#include <utility>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/routing/RouteType.h>

namespace Corvane {

namespace {

// Every checked request is a WaitRouterPackage, whose body begins with its Message.
std::optional<std::string> RequesterMessage(const MessageBody& message) {
  return ReadRecord<MsgRouterPackage>(message.Payload()).Message();
}

}  // namespace

void ActorRouting::Route(const MessageBody& message, const RoutingRule& rule) {
  // Only the header is read: a forwarded record goes on as the requester wrote it.
  RouterPackage header;
  PayloadReader(message.Payload()).ReadRouter(header);
  if (rule.Route == RoutingRule::Kind::Checked) {
    RouteChecked(message, header, rule);
  } else {
    RouteUnchecked(message, header, rule);
  }
}

void ActorRouting::RouteChecked(const MessageBody& message, RouterPackage& request, const RoutingRule& rule) {
  std::optional<Verdict> verdict;
  if (FromSender(request)) verdict = Ask(RouteType(rule.RouteType), request);
  const bool permitted = verdict && verdict->Permitted;
  if (permitted && Forward(message, request.TargetId())) return;
  if (!rule.Answer) return;
  // The answer reads the body first, so the handler's Message must be handed over to win; without
  // a ruling the requester's stays.
  std::optional<std::string> answerMessage =
      verdict && !verdict->Failed ? std::move(verdict->Message) : RequesterMessage(message);
  rule.Answer(message, permitted ? CorvaneStatus::ClientNotFind : CorvaneStatus::RoutingNotAllowed,
              std::move(answerMessage));
}

void ActorRouting::RouteUnchecked(const MessageBody& message, const RouterPackage& record,
                                  const RoutingRule& rule) {
  if (!FromSender(record) || Forward(message, record.TargetId())) return;
  if (rule.Answer) {
    rule.Answer(
        message, CorvaneStatus::ClientNotFind,
        StringResStore::GetDescription(CorvaneStatus::ClientNotFind,
                                       {std::string_view(record.TargetId().value_or(std::string()))}));
  }
}

bool ActorRouting::FromSender(const RouterPackage& record) const {
  return record.SourceId() == m_actor.ID();
}

bool ActorRouting::Forward(const MessageBody& message, const std::optional<std::string>& targetId) {
  std::shared_ptr<RpcActor> target;
  if (!m_actor.TryFindRpcActor(targetId, target)) return false;
  target->Send(message.Protocol(), message.Payload());
  return true;
}

bool ActorRouting::TryRoute(const RouteType& routeType, WaitRouterPackage& package) {
  Verdict verdict = Ask(routeType, package);
  if (!verdict.Failed) package.SetMessage(std::move(verdict.Message));
  return verdict.Permitted;
}

bool ActorRouting::TryRoute(const RouteType& routeType, RouterPackage& package) {
  return Ask(routeType, package).Permitted;
}

ActorRouting::Verdict ActorRouting::Ask(const RouteType& routeType, RouterPackage& package) {
  std::shared_ptr<const RpcActorCallbacks> callbacks = m_actor.CallbacksSnapshot();
  if (!callbacks->OnRouting) return {};
  PackageRouterEventArgs args(routeType, package);
  try {
    callbacks->OnRouting(m_actor, args);
  } catch (...) {
    return {.Failed = true};
  }
  // The event's text cannot be null; an empty one stands for none.
  return {.Permitted = args.IsPermitOperation,
          .Message = args.Message.empty() ? std::nullopt : std::optional(std::move(args.Message))};
}

}  // namespace Corvane
