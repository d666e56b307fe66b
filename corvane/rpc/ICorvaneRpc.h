#pragma once

#include <memory>

namespace Corvane {

class RpcActor;

/// An endpoint that speaks CorvaneRpc: a transport connection with the actor that runs the
/// protocol on it. RPC plugins receive their events with the endpoint as sender; cast it to the
/// transport's own type for its other operations. Safe to use from any thread.
class ICorvaneRpc {
 public:
  virtual ~ICorvaneRpc() = default;

  /// The connection's actor; null before the endpoint is set up.
  virtual std::shared_ptr<Corvane::RpcActor> RpcActor() const = 0;
};

}  // namespace Corvane
