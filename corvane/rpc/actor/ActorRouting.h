#pragma once

#include <corvane/rpc/actor/RoutingRule.h>

namespace Corvane {

class MessageBody;

/// What a service-end actor does with a received record that asks to be routed to another client
/// (Route set). A route passes only when the record's SourceId is the ID of the connection it came
/// on and the service's routing check permits it; a request that does not pass is answered with
/// RoutingNotAllowed (6), any other record is dropped.
///
/// The engine has no routing check of its own and relays nothing to other connections yet, so it
/// refuses every route, as a service without a routing handler does; relaying comes with the
/// service's group of connections, here. Runs on the receive path.
class ActorRouting {
 public:
  void Route(const MessageBody& message, const RoutingRule& rule);
};

}  // namespace Corvane
