#pragma once

#include <chrono>
#include <string>

#include <corvane/rpc/actor/IRpcActorBase.h>
#include <corvane/rpc/invoke/ITargetRpcClient.h>
#include <corvane/rpc/transfer/ITargetFileTransferActor.h>

namespace Corvane {

/// The engine's operations addressed to another client of the same service, by its ID.
class ITargetRpcActor : public virtual ITargetRpcClient, public virtual ITargetFileTransferActor {
 public:
  /// On a client: a ping relayed by the service to `targetId` (a blank ID pings the service
  /// itself). On a service: a ping of the connection with that ID, false when there is none.
  /// Never throws.
  virtual bool Ping(const std::string& targetId,
                    std::chrono::milliseconds timeout = IRpcActorBase::kDefaultPingTimeout) = 0;
};

}  // namespace Corvane
