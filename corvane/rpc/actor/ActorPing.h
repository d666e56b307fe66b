#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Corvane {

class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;

/// Ping (protocols -2 and -1002): a request that the peer answers at once with status 1 and the
/// IDs swapped. A ping with a target asks the service to relay it to that client; the service's
/// own refusal (6) or a missing target (16) come back as failures.
class ActorPing {
 public:
  ActorPing(RpcActor& actor, ReplyWaits& waits) : m_actor(actor), m_waits(waits) {}

  void Register(RpcDispatcher& dispatcher);

  /// True when the answer came in time with status 1; routed when `targetId` holds more than
  /// blanks. Never throws.
  bool Ping(const std::optional<std::string>& targetId, std::chrono::milliseconds timeout) noexcept;

 private:
  void OnRequest(const MessageBody& message);
  void OnResponse(const MessageBody& message);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
};

}  // namespace Corvane
