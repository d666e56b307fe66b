#pragma once

#include <optional>
#include <string>
#include <utility>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// A handshake as the service's handlers see it. OnHandshaking admits the client by setting
/// IsPermitOperation and may give a refusal text in Message, which the client receives; the
/// connection takes the ID the client asked for only once it is admitted. Never log the token.
struct VerifyOptionEventArgs : MsgEventArgs {
  VerifyOptionEventArgs(std::optional<std::string> token, std::optional<Corvane::Metadata> metadata,
                        std::optional<std::string> id = std::nullopt)
      : Token(std::move(token)), Metadata(std::move(metadata)), ID(std::move(id)) {}

  std::optional<std::string> Token;
  std::optional<Corvane::Metadata> Metadata;
  /// The ID the client asked for (null or empty: it keeps the one the service gave).
  std::optional<std::string> ID;
};

}  // namespace Corvane
