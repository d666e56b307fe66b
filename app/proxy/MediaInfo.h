#pragma once
// The records and enumerations of the player's media items and editions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace RpcProxy {

/// What kind of medium an entry names; written in JSON as its integer value.
enum class MediaType : int32_t { None = -1, Movie = 0, Image = 1, Stream = 2, Capture = 3 };

/// One media item of a single-window player, as in its media list and its configuration's
/// "MediaInfoList"; JSON members of the same names, in this order.
struct MediaInfo {
  int32_t Id = 0;
  std::string FilePath;
  RpcProxy::MediaType MediaType = RpcProxy::MediaType::Movie;
  bool IsDefaultPlay = false;
  std::string Parameter;
};

/// The single-window editions, named like their type texts.
enum class PlayerType : int32_t { orvixplayer = 0, seamraplayer = 1, tapwellplayer = 2 };

/// The type texts that GetPlayerType answers, in lower case.
inline constexpr char kOrvixPlayerType[] = "orvixplayer";
inline constexpr char kSeamraPlayerType[] = "seamraplayer";
inline constexpr char kTapwellPlayerType[] = "tapwellplayer";
/// The multi-window edition, which has no PlayerType member.
inline constexpr char kMultiWindowsSeamraPlayerType[] = "multiwindowsseamraplayer";

/// The edition of a type text, compared after lower-casing (ASCII); none for the multi-window
/// edition and for any unknown text.
std::optional<PlayerType> PlayerTypeFromText(std::string_view typeText);
/// True for the multi-window edition's type text, in any case.
bool IsMultiWindowsPlayer(std::string_view typeText);
/// The type text in ASCII lower case.
std::string LowerTypeText(std::string_view typeText);

}  // namespace RpcProxy
