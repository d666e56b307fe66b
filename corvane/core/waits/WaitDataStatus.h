#pragma once

#include <cstdint>

namespace Corvane {

/// What became of a wait. Waits report it and never throw it.
enum class WaitDataStatus : uint8_t {
  Default = 0,     // idle, or registered and not yet answered
  SetRunning = 1,  // woken by an answer or by Set
  Overtime = 2,    // the wait ran out
  Canceled = 3,    // cancelled by Cancel, CancelAll or a stop token
  Disposed = 4,    // the waiter or its pool was disposed
};

}  // namespace Corvane
