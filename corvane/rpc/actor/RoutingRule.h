#pragma once

#include <functional>
#include <optional>
#include <string>

#include <corvane/core/results/CorvaneStatus.h>

namespace Corvane {

class MessageBody;

/// How a service treats a routable record of one protocol number that asks to be passed on to
/// another client (its Route flag set).
struct RoutingRule {
  enum class Kind {
    /// Not routable: the record has no router header (the FastBinary control objects).
    None,
    /// A request that passes the routing check (its route type is asked) and is answered when it
    /// cannot be routed.
    Checked,
    /// Forwarded without the check (channel data, cancellations, replies) and dropped when it
    /// cannot be.
    Unchecked,
  };

  Kind Route = Kind::None;
  /// Checked: the route kind the routing check is asked about, lower case ("ping", "rpc").
  std::string RouteType;
  /// Checked: answers the requester with `status` (RoutingNotAllowed, ClientNotFind) and the
  /// routing handler's `message`.
  std::function<void(const MessageBody& request, CorvaneStatus status, std::optional<std::string> message)>
      Answer;
  /// Unchecked: answers a record whose target client is not connected; without it the record is
  /// dropped.
  std::function<void(const MessageBody& record)> NotFound;
};

}  // namespace Corvane
