#pragma once

#include <optional>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/waits/IWaitResult.h>

namespace Corvane {

/// The handshake, as request (protocol 0) and reply (-1000), carried as a FastBinary object. The
/// client sends its token, metadata and the ID it asks for with status 0; the service echoes
/// the record with the ID it gives and status 1 (admitted) or 2 (refused, with the refusal text in
/// Message). A client also understands 3 and 4, though no service here sends them.
///
/// FastBinary cannot tell an empty text or empty metadata from an absent one: both read back as
/// null. The token travels in the clear unless the connection uses TLS.
struct WaitVerify : WaitResult {
  std::optional<std::string> Token;
  /// Echoed by the service. A client never relies on it: a peer can set it.
  bool Handle = false;
  std::optional<Corvane::Metadata> Metadata;
  /// Request: the ID asked for (may be null or empty). Reply: the ID given to the connection.
  std::optional<std::string> ID;

  static void Describe(TypeBuilder<WaitVerify>& type);
};

}  // namespace Corvane
