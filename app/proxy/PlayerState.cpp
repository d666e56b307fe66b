/*
 * Sends the PlayerState calls to a player over an RPC client. A call on the class form fetches the
 * shared client, or throws without one, and passes it to the free function of the same name. That
 * function picks the method key and result type and goes through Call or CallAsync, which ask the
 * client's gate first and then invoke with the given option or the preset. The only state held
 * here is the class's client pointer, guarded by its mutex.
 */
#include <app/proxy/PlayerState.h>

#include <app/proxy/PlayerStateKeys.h>
#include <corvane/rpc/RpcException.h>

namespace RpcProxy {

namespace {

constexpr char kNoClientText[] = "IRpcClient为空，请先初始化或者进行赋值";
constexpr char kGateRefusedText[] = "Rpc无法执行。";

// The gate is fetched anew for each call, so a change to it counts from the next call on. An empty
// gate means that nothing restricts the client; a gate that returns false stops the call before
// Invoke is reached.
void CheckGate(IRpcClient& client) {
  auto gate = client.TryCanInvoke();
  if (gate && !gate(client)) throw Corvane::RpcException(kGateRefusedText);
}

// The result may refer into the option passed in, so it is meant for use within the same call,
// while the caller's argument still lives.
const InvokeOption& OptionOrPreset(const OptionalOption& option) {
  return option ? *option : InvokeOption::WaitInvoke;
}

// The shared path of the blocking calls. The option stands before the arguments here, unlike in
// the public functions, because the trailing pack takes whatever the remote method expects, from
// nothing to one text. T may be void, as returning a void expression is allowed in a template.
template <class T, class... Args>
T Call(IRpcClient& client, const char* key, const OptionalOption& option, Args&&... args) {
  CheckGate(client);
  return client.Invoke<T>(key, OptionOrPreset(option), std::forward<Args>(args)...);
}

// An ordinary function, not a coroutine: the gate is checked while the caller is still in the
// call, so a refusal is thrown there and not stored in the task.
template <class T, class... Args>
Task<T> CallAsync(IRpcClient& client, const char* key, const OptionalOption& option, Args&&... args) {
  CheckGate(client);
  return client.InvokeAsync<T>(key, OptionOrPreset(option), std::forward<Args>(args)...);
}

}  // namespace

TextResult GetPlayerType(IRpcClient& client, const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::GetPlayerType, option);
}
TextResult GetMediaList(IRpcClient& client, const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::GetMediaList, option);
}
TextResult GetDeviceState(IRpcClient& client, const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::GetDeviceState, option);
}
TextResult GetPlayerConfig(IRpcClient& client, const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::GetPlayerConfig, option);
}
// The option is last in this signature but goes ahead of the text in Call, where everything after
// it is sent as an argument of the remote method.
TextResult SetPlayerConfig(IRpcClient& client, const std::string& json, const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::SetPlayerConfig, option, json);
}
// T is void, so there is no reply text to return; a failure shows only as an exception.
void SetMessageToPlayer(IRpcClient& client, const std::string& message, const OptionalOption& option) {
  Call<void>(client, PlayerStateKeys::SetMessageToPlayer, option, message);
}
void EnterUpdateMode(IRpcClient& client, const OptionalOption& option) {
  Call<void>(client, PlayerStateKeys::EnterUpdateMode, option);
}
TextResult DeleteFileByFileName(IRpcClient& client, const std::string& fileName,
                                const OptionalOption& option) {
  return Call<TextResult>(client, PlayerStateKeys::DeleteFileByFileName, option, fileName);
}
void ClearMedialibrary(IRpcClient& client, const OptionalOption& option) {
  Call<void>(client, PlayerStateKeys::ClearMedialibrary, option);
}

// The Async functions use the same keys and result types as their blocking counterparts, so a
// change to a key or a result type has to be made in both.
Task<TextResult> GetPlayerTypeAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::GetPlayerType, option);
}
Task<TextResult> GetMediaListAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::GetMediaList, option);
}
Task<TextResult> GetDeviceStateAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::GetDeviceState, option);
}
Task<TextResult> GetPlayerConfigAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::GetPlayerConfig, option);
}
// The text is taken by value and moved on, so the caller's own string need not outlive the call.
Task<TextResult> SetPlayerConfigAsync(IRpcClient& client, std::string json, const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::SetPlayerConfig, option, std::move(json));
}
Task<void> SetMessageToPlayerAsync(IRpcClient& client, std::string message, const OptionalOption& option) {
  return CallAsync<void>(client, PlayerStateKeys::SetMessageToPlayer, option, std::move(message));
}
Task<void> EnterUpdateModeAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<void>(client, PlayerStateKeys::EnterUpdateMode, option);
}
Task<TextResult> DeleteFileByFileNameAsync(IRpcClient& client, std::string fileName,
                                           const OptionalOption& option) {
  return CallAsync<TextResult>(client, PlayerStateKeys::DeleteFileByFileName, option, std::move(fileName));
}
Task<void> ClearMedialibraryAsync(IRpcClient& client, const OptionalOption& option) {
  return CallAsync<void>(client, PlayerStateKeys::ClearMedialibrary, option);
}

// Returns a copy of the pointer made under the lock. The mutex is free again before any RPC
// starts, so a call that waits for its reply does not hold up SetClient.
std::shared_ptr<IRpcClient> PlayerState::Client() const {
  std::lock_guard lock(m_mutex);
  return m_client;
}

// A null client is accepted and makes later calls throw in RequireClient. A blocking call already
// under way goes on with the former client.
void PlayerState::SetClient(std::shared_ptr<IRpcClient> client) {
  std::lock_guard lock(m_mutex);
  m_client = std::move(client);
}

// Tests and returns the same copy; reading m_client a second time could find it cleared by another
// thread in between.
std::shared_ptr<IRpcClient> PlayerState::RequireClient() const {
  auto client = Client();
  if (!client) throw Corvane::RpcException(kNoClientText);
  return client;
}

// The pointer from RequireClient is a temporary that lives until the whole expression ends, which
// keeps the client alive throughout a blocking call. The RpcProxy prefix is needed, since the bare
// name would find this member and hide the free function.
TextResult PlayerState::GetPlayerType(const OptionalOption& option) {
  return RpcProxy::GetPlayerType(*RequireClient(), option);
}
TextResult PlayerState::GetMediaList(const OptionalOption& option) {
  return RpcProxy::GetMediaList(*RequireClient(), option);
}
TextResult PlayerState::GetDeviceState(const OptionalOption& option) {
  return RpcProxy::GetDeviceState(*RequireClient(), option);
}
TextResult PlayerState::GetPlayerConfig(const OptionalOption& option) {
  return RpcProxy::GetPlayerConfig(*RequireClient(), option);
}
TextResult PlayerState::SetPlayerConfig(const std::string& json, const OptionalOption& option) {
  return RpcProxy::SetPlayerConfig(*RequireClient(), json, option);
}
void PlayerState::SetMessageToPlayer(const std::string& message, const OptionalOption& option) {
  RpcProxy::SetMessageToPlayer(*RequireClient(), message, option);
}
void PlayerState::EnterUpdateMode(const OptionalOption& option) {
  RpcProxy::EnterUpdateMode(*RequireClient(), option);
}
TextResult PlayerState::DeleteFileByFileName(const std::string& fileName, const OptionalOption& option) {
  return RpcProxy::DeleteFileByFileName(*RequireClient(), fileName, option);
}
void PlayerState::ClearMedialibrary(const OptionalOption& option) {
  RpcProxy::ClearMedialibrary(*RequireClient(), option);
}

// RequireClient runs before the free function is entered, so a missing client is reported at the
// call, ahead of the gate and before a task exists.
Task<TextResult> PlayerState::GetPlayerTypeAsync(const OptionalOption& option) {
  return RpcProxy::GetPlayerTypeAsync(*RequireClient(), option);
}
Task<TextResult> PlayerState::GetMediaListAsync(const OptionalOption& option) {
  return RpcProxy::GetMediaListAsync(*RequireClient(), option);
}
Task<TextResult> PlayerState::GetDeviceStateAsync(const OptionalOption& option) {
  return RpcProxy::GetDeviceStateAsync(*RequireClient(), option);
}
Task<TextResult> PlayerState::GetPlayerConfigAsync(const OptionalOption& option) {
  return RpcProxy::GetPlayerConfigAsync(*RequireClient(), option);
}
// The text is moved at each step, from this parameter through the free function to CallAsync, so
// passing it down the layers does not copy its characters.
Task<TextResult> PlayerState::SetPlayerConfigAsync(std::string json, const OptionalOption& option) {
  return RpcProxy::SetPlayerConfigAsync(*RequireClient(), std::move(json), option);
}
Task<void> PlayerState::SetMessageToPlayerAsync(std::string message, const OptionalOption& option) {
  return RpcProxy::SetMessageToPlayerAsync(*RequireClient(), std::move(message), option);
}
Task<void> PlayerState::EnterUpdateModeAsync(const OptionalOption& option) {
  return RpcProxy::EnterUpdateModeAsync(*RequireClient(), option);
}
Task<TextResult> PlayerState::DeleteFileByFileNameAsync(std::string fileName, const OptionalOption& option) {
  return RpcProxy::DeleteFileByFileNameAsync(*RequireClient(), std::move(fileName), option);
}
Task<void> PlayerState::ClearMedialibraryAsync(const OptionalOption& option) {
  return RpcProxy::ClearMedialibraryAsync(*RequireClient(), option);
}

}  // namespace RpcProxy
