/*
 * Converts between a player's text and the control view's values: state text into volume, label
 * and cycle mode, and a slider value into a volume command. ParseDeviceState splits the text into
 * lines, removes the labels with StripLabel and reads the volume with ParseNumber. Both directions
 * use kVolumeScale, so they have to change together. No state is kept between calls.
 */
#include <app/views/model/DeviceState.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace Castwell {

namespace {

constexpr double kVolumeScale = 100;
// Slider values such as 0.29 are a little below their decimal in binary; this keeps 29 from 28.
constexpr double kRoundingAllowance = 1e-6;

/// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

/// Removes leading code points of `text` for as long as they occur in `label`.
std::string StripLabel(const std::string& text, std::string_view label) {
  // Stops at the first code point that the label lacks. "循环状态：列表循环" gives "列表循环": 列 ends the
  // stripping, so the later 循环 survives although both characters occur in the label.
  size_t start = 0;
  while (start < text.size()) {
    const size_t length =
        std::min(SequenceLength(static_cast<unsigned char>(text[start])), text.size() - start);
    const std::string_view point(text.data() + start, length);
    bool inLabel = false;
    for (size_t at = 0; at < label.size(); at += SequenceLength(static_cast<unsigned char>(label[at]))) {
      if (label.substr(at, SequenceLength(static_cast<unsigned char>(label[at]))) == point) inLabel = true;
    }
    if (!inLabel) break;
    start += length;
  }
  return text.substr(start);
}

std::optional<double> ParseNumber(std::string text) {
  // Lines are split at '\n' only, so text with "\r\n" line ends leaves a '\r' here to trim.
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  // std::from_chars does not accept a leading plus sign.
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  // The whole text must be a number: "50%" stops at the percent sign and is refused, as is "1e2",
  // whose exponent the fixed format does not read.
  if (error != std::errc() || end != last || first == last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

DeviceStateParse ParseDeviceState(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // When no line feed is left, end is the text's size and start becomes one more, which ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  DeviceStateParse parse;
  if (lines.empty()) {
    parse.Error = "设备状态为空";
    return parse;
  }
  // Read first, so a text with a single line still yields its volume before the missing playback
  // state is reported.
  parse.Volume = ParseNumber(StripLabel(lines.back(), "音量大小："));
  if (!parse.Volume) {
    parse.Error = "音量格式错误：" + lines.back();
    return parse;
  }
  *parse.Volume /= kVolumeScale;
  if (lines.size() < 2) {
    parse.Error = "设备状态缺少播放状态";
    return parse;
  }
  parse.Label = lines[1] + "\r\n当前媒体：" + lines[0];
  if (lines.size() < 3) {
    parse.Error = "设备状态缺少循环状态";
    return parse;
  }
  parse.CycleMode = StripLabel(lines[2], "循环状态：");
  return parse;
}

std::string VolumeCommand(double sliderValue) {
  // Expects a finite value already kept within 0 to 1; 0.5 gives "orvix-volume-50".
  const auto value = static_cast<long long>(std::trunc(sliderValue * kVolumeScale + kRoundingAllowance));
  return "orvix-volume-" + std::to_string(value);
}

}  // namespace Castwell
