#pragma once

#include <cstdint>

namespace Corvane {

/// Where a channel stands. An open channel is Default (the engine never sets Moving); every value
/// above HoldOn means the channel has ended.
enum class ChannelStatus : uint8_t {
  Default = 0,
  Moving = 1,
  Overtime = 2,
  HoldOn = 3,
  Cancel = 4,
  Completed = 5,
  Disposed = 6,
};

}  // namespace Corvane
