#pragma once

#include <chrono>
#include <memory>

#include <corvane/rpc/actor/IRpcActorSender.h>

namespace Corvane {

class ILog;
class SerializationSelector;

/// What every CorvaneRpc engine offers, over any transport.
class IRpcActorBase : public virtual IRpcActorSender {
 public:
  static constexpr std::chrono::milliseconds kDefaultPingTimeout{5000};

  /// Where receive-path failures are logged; null logs nothing.
  virtual std::shared_ptr<ILog> Logger() const = 0;
  /// How call arguments and results are serialized.
  virtual std::shared_ptr<const Corvane::SerializationSelector> SerializationSelector() const = 0;
  /// True when the peer answered within `timeout`. Never throws.
  virtual bool Ping(std::chrono::milliseconds timeout = kDefaultPingTimeout) = 0;
};

}  // namespace Corvane
