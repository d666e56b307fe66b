#pragma once

#include <memory>

#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// What a UDP adapter needs of the session that installs it. Safe to use from any thread.
class IUdpAdapterOwner {
 public:
  virtual ~IUdpAdapterOwner() = default;
  /// The session's logger; null before set-up.
  virtual std::shared_ptr<ILog> Logger() const = 0;
};

}  // namespace Corvane
