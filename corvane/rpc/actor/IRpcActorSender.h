#pragma once

#include <cstdint>
#include <span>

#include <corvane/core/Task.h>

namespace Corvane {

/// Sends one CorvaneRpc message: a protocol number and its payload, as one frame. Applications use
/// numbers above 0; the engine's own are 0 and below (CorvaneRpcUtility). Safe from any thread.
class IRpcActorSender {
 public:
  virtual ~IRpcActorSender() = default;

  /// Sends on this thread; the payload is not copied. The transport's failure passes on.
  virtual void Send(int16_t protocol, std::span<const uint8_t> payload = {}) = 0;
  /// Copies the payload and sends it from the worker pool; the task carries the failure.
  virtual Task<void> SendAsync(int16_t protocol, std::span<const uint8_t> payload = {}) = 0;

 protected:
  IRpcActorSender() = default;
  IRpcActorSender(const IRpcActorSender&) = default;
  IRpcActorSender& operator=(const IRpcActorSender&) = default;
};

}  // namespace Corvane
