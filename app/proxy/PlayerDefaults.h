#pragma once
// Settings that the app and the players it talks to share.

#include <cstdint>
#include <string>

namespace Castwell {

/// The password a player connection presents when the user has stored none. It is a build
/// setting (CASTWELL_DEFAULT_PASSWORD), compiled into one source; never log it.
const std::string& DefaultPlayerPassword();

/// The password to present: `stored` unless it is empty or only white space, else the default.
std::string EffectivePlayerPassword(const std::string& stored);

/// The RPC port of a player that the user adds by address.
inline constexpr int32_t kManualPlayerPort = 8890;

/// The Lanfind beacon type every player edition answers to.
inline constexpr char kPlayerBeaconType[] = "orvixplayer";

}  // namespace Castwell
