#pragma once

#include <cstdint>
#include <string_view>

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

/// True for Cancel, Completed and Disposed.
constexpr bool HasEnded(ChannelStatus status) {
  return status > ChannelStatus::HoldOn;
}

/// The member's name ("Completed"), as error texts show it.
constexpr std::string_view ChannelStatusName(ChannelStatus status) {
  switch (status) {
    case ChannelStatus::Default:
      return "Default";
    case ChannelStatus::Moving:
      return "Moving";
    case ChannelStatus::Overtime:
      return "Overtime";
    case ChannelStatus::HoldOn:
      return "HoldOn";
    case ChannelStatus::Cancel:
      return "Cancel";
    case ChannelStatus::Completed:
      return "Completed";
    case ChannelStatus::Disposed:
      return "Disposed";
  }
  return "Unknown";
}

}  // namespace Corvane
