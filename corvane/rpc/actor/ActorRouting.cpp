#include <corvane/rpc/actor/ActorRouting.h>

#include <optional>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>

namespace Corvane {

void ActorRouting::Route(const MessageBody& message, const RoutingRule& rule) {
  // The header is read even for a refusal, so that a malformed record is reported as such.
  RouterPackage header;
  PayloadReader(message.Payload()).ReadRouter(header);
  if (rule.Route == RoutingRule::Kind::Checked && rule.Answer)
    rule.Answer(message, CorvaneStatus::RoutingNotAllowed, std::nullopt);
}

}  // namespace Corvane
