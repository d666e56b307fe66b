#pragma once

#include <cstdint>
#include <memory>

#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// What every socket component has: clients, accepted connections, services and UDP sessions.
class ISocket {
 public:
  virtual ~ISocket() = default;
  /// The receive block size and socket buffer size in bytes; never below 1024.
  virtual int32_t BufferLength() const = 0;
  /// The logger resolved from the component's configuration; null before set-up.
  virtual std::shared_ptr<ILog> Logger() const = 0;
};

}  // namespace Corvane
