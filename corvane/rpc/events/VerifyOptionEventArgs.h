#pragma once

#include <optional>
#include <string>
#include <utility>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// A handshake, as a service weighs it ("OnHandshaking") and as either end reports it done
/// ("OnHandshaked"). IsPermitOperation is false at creation; before "OnHandshaking" a service
/// sets it to the token check's answer, and the client is admitted when the handlers leave it
/// true. On refusal Message goes back to the client. A handler may admit a client whose token did
/// not match, or refuse one whose token did.
///
/// Token and metadata are as received. An empty text and an absent one look alike on the wire,
/// so a token may be absent. The token is a secret: handlers must not log it.
class VerifyOptionEventArgs : public MsgEventArgs {
 public:
  VerifyOptionEventArgs(std::optional<std::string> token, std::optional<Corvane::Metadata> metadata,
                        std::optional<std::string> requestedId = std::nullopt)
      : m_token(std::move(token)), m_metadata(std::move(metadata)), m_requestedId(std::move(requestedId)) {}

  const std::optional<std::string>& Token() const { return m_token; }
  const std::optional<Corvane::Metadata>& Metadata() const { return m_metadata; }
  /// The ID the client asked for. A service renames the connection only once the handshake is
  /// admitted, so while "OnHandshaking" runs the connection still has its old ID.
  const std::optional<std::string>& RequestedId() const { return m_requestedId; }

 private:
  std::optional<std::string> m_token;
  std::optional<Corvane::Metadata> m_metadata;
  std::optional<std::string> m_requestedId;
};

}  // namespace Corvane
