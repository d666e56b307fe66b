#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Castwell {

/// What the single-window control view reads from a player's device state text: lines split at
/// line feeds, empty ones dropped; the first is the media item, the second the playback state,
/// the third the cycle mode after its label, the last the volume after its label. The parts are
/// read in the order volume, label, cycle mode, and a parse that fails keeps what it read before.
struct DeviceStateParse {
  /// The volume, 0 to 100, as the slider's 0 to 1.
  std::optional<double> Volume;
  /// The playback state, a line break, then the media item.
  std::optional<std::string> Label;
  /// The cycle mode text ("单个循环", "列表循环", "单次播放" or another).
  std::optional<std::string> CycleMode;
  /// Empty when every part was read.
  std::string Error;
};

/// Parses the text; never throws. Labels are stripped as sets of code points, the volume is read
/// in decimal independently of the locale, with white space allowed around it.
DeviceStateParse ParseDeviceState(std::string_view text);

/// The volume command for a slider value of 0 to 1: "orvix-volume-" and the value times 100,
/// truncated toward zero, where a value a rounding step below a whole number counts as that number.
std::string VolumeCommand(double sliderValue);

}  // namespace Castwell
