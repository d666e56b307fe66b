#pragma once

#include <optional>
#include <string>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/channels/Channel.h>

namespace Corvane {

/// The other end of one transfer: the connection's peer itself, or a client whose records the
/// service relays (Routed, with its ID). A transfer keeps it and takes only that end's records
/// and channel, so that a third client of the same service can neither take a grant nor forge
/// an acknowledgement. The service relays a record only from the connection that its SourceId
/// names, so a relayed SourceId can be trusted.
struct TransferPeer {
  bool Routed = false;
  std::optional<std::string> ClientId;

  /// The end a transfer to `targetId` talks to (none: the peer).
  static TransferPeer To(const std::optional<std::string>& targetId) {
    if (!targetId) return {};
    return {true, targetId};
  }
  /// The end that sent `record`.
  static TransferPeer From(const RouterPackage& record) {
    if (!record.Route()) return {};
    return {true, record.SourceId()};
  }

  /// True when `channel` leads to this end.
  bool Owns(const Channel& channel) const {
    if (!Routed) return !HasValue(channel.TargetId());
    return channel.TargetId() == ClientId;
  }

  bool operator==(const TransferPeer&) const = default;
};

}  // namespace Corvane
