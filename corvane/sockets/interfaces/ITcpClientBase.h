#pragma once

#include <memory>

#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// A TCP connection, either end: the connecting client or a service's accepted connection. Both
/// share one connection class; this interface is what adapters, plugins and send helpers see.
/// Safe to use from any thread.
class ITcpClientBase {
 public:
  virtual ~ITcpClientBase() = default;
  /// The logger resolved from the connection's configuration; null before set-up.
  virtual std::shared_ptr<ILog> Logger() const = 0;
};

}  // namespace Corvane
