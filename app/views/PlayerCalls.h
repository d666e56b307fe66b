#pragma once
// The PlayerState operations the views call, over one client. Each blocks its thread until the
// reply or the time-out, so the views run them through a PlayerCaller, never on the UI thread.

#include <chrono>
#include <optional>
#include <string>

#include <corvane/rpc/invoke/IRpcClient.h>

namespace Castwell::PlayerCalls {

/// The apply's configuration call may take this long; every other call takes the default.
inline constexpr std::chrono::milliseconds kApplyTimeout{60000};

std::optional<std::string> GetPlayerType(Corvane::IRpcClient& client);
std::optional<std::string> GetMediaList(Corvane::IRpcClient& client);
std::optional<std::string> GetDeviceState(Corvane::IRpcClient& client);
std::optional<std::string> GetPlayerConfig(Corvane::IRpcClient& client);
/// With the apply's 60000 ms option.
std::optional<std::string> SetPlayerConfig(Corvane::IRpcClient& client, const std::string& json);
void SetMessageToPlayer(Corvane::IRpcClient& client, const std::string& message);
void EnterUpdateMode(Corvane::IRpcClient& client);
std::optional<std::string> DeleteFileByFileName(Corvane::IRpcClient& client, const std::string& fileName);

}  // namespace Castwell::PlayerCalls
