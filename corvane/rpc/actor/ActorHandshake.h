#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include <corvane/buffers/packages/Metadata.h>

namespace Corvane {

class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
struct WaitVerify;

/// The handshake and the renaming of a connection (protocols 0, -1000, -1 and -1001), at both
/// ends.
///
/// A client asks with its token, metadata and the ID it wants; the service raises OnHandshaking,
/// and only when that admits the client does the connection take the asked-for ID (OnResetID
/// may refuse it, and the handshake then gets no answer), become handshaked and answer with
/// status 1; otherwise it answers with status 2 and the handler's text. Only a service-end actor
/// answers handshakes. The client's receive path holds after the reply until the handshaking
/// thread has stored the ID and run OnHandshaked, at most 3 s, and only for a reply that a
/// waiting Handshake took.
class ActorHandshake {
 public:
  ActorHandshake(RpcActor& actor, ReplyWaits& waits) : m_actor(actor), m_waits(waits) {}

  void Register(RpcDispatcher& dispatcher);

  /// Client end. Returns at once when handshaked already. TimeoutException "连接超时" when no reply
  /// comes in time; TokenVerifyException with the service's text when it refuses; CorvaneException
  /// for the refusals 3 and 4; a cancelled or disposed wait returns quietly, not handshaked. The
  /// transport's send failure passes on.
  void Handshake(const std::optional<std::string>& verifyToken, const std::optional<std::string>& id,
                 std::stop_token token, std::chrono::milliseconds timeout,
                 const std::optional<Corvane::Metadata>& metadata);
  void ResetID(const std::string& id, std::chrono::milliseconds timeout);

 private:
  void OnHandshakeRequest(const MessageBody& message);
  void Admit(WaitVerify& request);
  void OnHandshakeResponse(const MessageBody& message);
  void OnResetIDRequest(const MessageBody& message);
  void OnResetIDResponse(const MessageBody& message);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
};

}  // namespace Corvane
