#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <corvane/rpc/actor/RoutingRule.h>

namespace Corvane {

class ActorRouting;
class MessageBody;
class RpcActor;

/// Hands each received message of one connection to the collaborator that handles its protocol
/// number. The collaborators (handshake, ping, invoke, and those of later topics) register their
/// numbers when the actor is built; the table is fixed afterwards.
///
/// Order for one message: a body too short for a protocol number is logged and dropped; a
/// service-end actor that has not handshaked drops everything but the handshake request; an
/// engine number outside a restriction (RestrictEngineProtocols) is dropped unlogged; on a
/// service a routable record with Route set goes to the routing step; a registered number goes
/// to its handler; an engine number nobody handles yet is logged and dropped; any other number
/// goes to OnReceived. Every failure is logged ("在protocol={0}中发生错误。信息:{1}") and dropped;
/// nothing reaches the peer or the transport.
///
/// Runs on the transport's receive path, one message at a time per connection.
class RpcDispatcher {
 public:
  using Handler = std::function<void(const MessageBody& message)>;

  RpcDispatcher(RpcActor& actor, ActorRouting& routing) : m_actor(actor), m_routing(routing) {}

  /// Registers the handler of `protocol`, with how a service routes it.
  void Handle(int16_t protocol, Handler handler, RoutingRule routing = {});
  /// From now on the engine's own numbers other than `allowed` are dropped unread, for a
  /// transport that offers only part of the protocol; numbers the engine does not handle pass on
  /// as before. Call it before the first message.
  void RestrictEngineProtocols(std::vector<int16_t> allowed) {
    m_allowedEngineProtocols = std::move(allowed);
  }

  void Dispatch(std::span<const uint8_t> body);

 private:
  struct Entry {
    Handler Local;
    RoutingRule Routing;
  };

  void Run(const MessageBody& message);
  bool Admits(int16_t protocol) const;
  static bool AsksRoute(const MessageBody& message);
  void LogFailure(int16_t protocol, const std::string& reason) const;

  RpcActor& m_actor;
  ActorRouting& m_routing;
  std::unordered_map<int16_t, Entry> m_entries;
  std::optional<std::vector<int16_t>> m_allowedEngineProtocols;
};

}  // namespace Corvane
