#pragma once

#include <cstdint>

namespace Corvane {

/// The life of a TCP service or a UDP session. Disposed is final.
enum class ServerState : int32_t {
  None = 0,
  Running = 1,
  /// The last start failed; a new Start tries again.
  Exception = 2,
  Stopped = 3,
  Disposed = 4,
};

}  // namespace Corvane
