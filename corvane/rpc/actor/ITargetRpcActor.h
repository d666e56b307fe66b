#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <corvane/rpc/actor/IRpcActorBase.h>
#include <corvane/rpc/invoke/ITargetRpcClient.h>
#include <corvane/rpc/transfer/ITargetFileTransferActor.h>

namespace Corvane {

class Channel;

/// The engine's operations addressed to another client of the same service, by its ID.
class ITargetRpcActor : public virtual ITargetRpcClient, public virtual ITargetFileTransferActor {
 public:
  /// On a client: a ping relayed by the service to `targetId` (a blank ID pings the service
  /// itself). On a service: a ping of the connection with that ID, false when there is none.
  /// Never throws.
  virtual bool Ping(const std::string& targetId,
                    std::chrono::milliseconds timeout = IRpcActorBase::kDefaultPingTimeout) = 0;
  /// On a client: a channel relayed by the service to the client `targetId` (random ID, or `id`).
  /// On a service: a channel to the connection with that ID, ClientNotFindException when there
  /// is none. ArgumentException for an empty `targetId`.
  virtual std::shared_ptr<Channel> CreateChannel(const std::string& targetId) = 0;
  virtual std::shared_ptr<Channel> CreateChannel(const std::string& targetId, int32_t id) = 0;
};

}  // namespace Corvane
