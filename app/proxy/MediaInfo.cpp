/*
 * Turns a player's type text into its edition by lower-casing it and comparing it whole with the
 * known texts.
 */
#include <app/proxy/MediaInfo.h>

#include <algorithm>

namespace RpcProxy {

std::string LowerTypeText(std::string_view typeText) {
  std::string lower(typeText);
  // Only A to Z change, whatever the locale, so bytes of UTF-8 characters pass through untouched;
  // OrvixPlayer becomes orvixplayer and then matches kOrvixPlayerType.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::optional<PlayerType> PlayerTypeFromText(std::string_view typeText) {
  std::string lower = LowerTypeText(typeText);
  if (lower == kOrvixPlayerType) return PlayerType::orvixplayer;
  if (lower == kSeamraPlayerType) return PlayerType::seamraplayer;
  if (lower == kTapwellPlayerType) return PlayerType::tapwellplayer;
  return std::nullopt;
}

bool IsMultiWindowsPlayer(std::string_view typeText) {
  return LowerTypeText(typeText) == kMultiWindowsSeamraPlayerType;
}

}  // namespace RpcProxy
