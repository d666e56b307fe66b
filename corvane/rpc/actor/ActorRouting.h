#pragma once

#include <optional>
#include <string>

#include <corvane/rpc/actor/RoutingRule.h>

namespace Corvane {

class MessageBody;
class RouteType;
class RouterPackage;
class RpcActor;
class WaitRouterPackage;

/// What a service-end actor does with a received record that asks to be relayed to another client
/// (Route set): it passes the record on to the target's connection unchanged, as the requester
/// wrote it, or answers or drops it as the protocol's RoutingRule says.
///
///   - Sender check: a record whose SourceId is not the ID of the connection it came on is
///     refused, so no client can speak in another's name.
///   - Checked requests ask the service's OnRouting handler first (no handler: refused). Refused:
///     answered with RoutingNotAllowed (6); permitted but the target is missing: ClientNotFind
///     (16). The answer's Message is the handler's, or the requester's own when the handler threw
///     or the sender check failed.
///   - Unchecked records (channel data, cancellations, replies) are forwarded without asking; a
///     missing target drops them, unless the rule has an Answer, which is then given
///     ClientNotFind and the status text naming the missing ID.
///
/// The target is found with RpcActor::TryFindRpcActor, so a connection that has not handshaked
/// counts as missing, and a record addressed to the requester itself comes back to it. The
/// forward sends the received payload on the target's actor before returning: the receive block
/// is only borrowed. Runs on the receive path of the requester's connection; stateless.
class ActorRouting {
 public:
  explicit ActorRouting(RpcActor& actor) : m_actor(actor) {}

  void Route(const MessageBody& message, const RoutingRule& rule);

  /// Asks the OnRouting handler whether `package` (its router header read) of kind `routeType`
  /// may be relayed. The handler's Message is copied into `package`, unless the handler throws,
  /// which counts as a refusal. False without a handler.
  bool TryRoute(const RouteType& routeType, WaitRouterPackage& package);
  /// The same without copying the Message.
  bool TryRoute(const RouteType& routeType, RouterPackage& package);

 private:
  struct Verdict {
    bool Permitted = false;
    /// The handler threw: it did not rule, and its Message does not count.
    bool Failed = false;
    std::optional<std::string> Message;
  };

  Verdict Ask(const RouteType& routeType, RouterPackage& package);
  void RouteChecked(const MessageBody& message, RouterPackage& request, const RoutingRule& rule);
  void RouteUnchecked(const MessageBody& message, const RouterPackage& record, const RoutingRule& rule);
  bool Forward(const MessageBody& message, const std::optional<std::string>& targetId);
  bool FromSender(const RouterPackage& record) const;

  RpcActor& m_actor;
};

}  // namespace Corvane
