#include "views/PlayerCalls.h"

#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>

namespace Castwell::PlayerCalls {

namespace {

using Corvane::InvokeOption;
using Text = std::optional<std::string>;

void CheckGate(Corvane::IRpcClient& client) {
  auto gate = client.TryCanInvoke();
  if (gate && !gate(client)) throw Corvane::RpcException("Rpc无法执行。");
}

Text Ask(Corvane::IRpcClient& client, const char* key) {
  CheckGate(client);
  return client.Invoke<Text>(key, InvokeOption::WaitInvoke);
}

}  // namespace

Text GetPlayerType(Corvane::IRpcClient& client) {
  return Ask(client, "playerstate.getplayertype");
}
Text GetMediaList(Corvane::IRpcClient& client) {
  return Ask(client, "playerstate.getmedialist");
}
Text GetDeviceState(Corvane::IRpcClient& client) {
  return Ask(client, "GetDeviceState");
}
Text GetPlayerConfig(Corvane::IRpcClient& client) {
  return Ask(client, "playerstate.getplayerconfig");
}

Text SetPlayerConfig(Corvane::IRpcClient& client, const std::string& json) {
  CheckGate(client);
  const InvokeOption option(kApplyTimeout);
  return client.Invoke<Text>("playerstate.setplayerconfig", option, json);
}

void SetMessageToPlayer(Corvane::IRpcClient& client, const std::string& message) {
  CheckGate(client);
  client.Invoke("playerstate.setmessagetoplayer", InvokeOption::WaitInvoke, message);
}

void EnterUpdateMode(Corvane::IRpcClient& client) {
  CheckGate(client);
  client.Invoke("playerstate.enterupdatemode", InvokeOption::WaitInvoke);
}

Text DeleteFileByFileName(Corvane::IRpcClient& client, const std::string& fileName) {
  CheckGate(client);
  return client.Invoke<Text>("playerstate.deletefilebyfilename", InvokeOption::WaitInvoke, fileName);
}

}  // namespace Castwell::PlayerCalls
