#pragma once

#include <memory>

#include <corvane/rpc/actor/RpcActorCallbacks.h>

namespace Corvane {

class CorvaneConfig;
class ICaller;
class RpcActor;
class RpcStore;

/// What every service-end actor of one service shares: the service's callbacks (each receives
/// the actor first, to tell the connections apart), its configuration and its registry. The
/// service fills it before it accepts connections and makes each connection's actor with it.
/// Fill it on one thread; CreateRpcActor may then run on any.
struct RpcActorGroup {
  RpcActorCallbacks Callbacks;
  std::shared_ptr<CorvaneConfig> Config;
  std::shared_ptr<Corvane::RpcStore> RpcStore;

  /// A new service-end actor for the connection `caller`, with the callbacks, the registry, and
  /// from the configuration its logger, file controller, "RootPath" and "SerializationSelector".
  /// Its ID and its OnResetID are the connection's to set.
  std::shared_ptr<RpcActor> CreateRpcActor(std::weak_ptr<ICaller> caller) const;
};

}  // namespace Corvane
