#pragma once
// The invoke keys under which players register their PlayerState methods. They are sent byte for
// byte; GetDeviceState alone has capitals and no service prefix, as the players register it.

namespace RpcProxy::PlayerStateKeys {

inline constexpr char GetPlayerType[] = "playerstate.getplayertype";
inline constexpr char GetMediaList[] = "playerstate.getmedialist";
inline constexpr char GetDeviceState[] = "GetDeviceState";
inline constexpr char GetPlayerConfig[] = "playerstate.getplayerconfig";
inline constexpr char SetPlayerConfig[] = "playerstate.setplayerconfig";
inline constexpr char SetMessageToPlayer[] = "playerstate.setmessagetoplayer";
inline constexpr char EnterUpdateMode[] = "playerstate.enterupdatemode";
inline constexpr char DeleteFileByFileName[] = "playerstate.deletefilebyfilename";
inline constexpr char ClearMedialibrary[] = "playerstate.clearmedialibrary";

}  // namespace RpcProxy::PlayerStateKeys
