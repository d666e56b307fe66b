#pragma once

#include <cstdint>

namespace Corvane {

/// Where a LoopAction is in its life.
enum class RunStatus : uint8_t { None = 0, Running = 1, Completed = 2, Paused = 3, Disposed = 4 };

}  // namespace Corvane
