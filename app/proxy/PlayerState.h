#pragma once
// The app's client side of the player's PlayerState service, in two forms over any IRpcClient:
//
//   std::optional<std::string> type = RpcProxy::GetPlayerType(*client);      // extension form
//   RpcProxy::SetMessageToPlayer(*client, "orvix-play");
//   RpcProxy::SetPlayerConfig(*client, json, Corvane::InvokeOption(std::chrono::seconds(60)));
//
//   RpcProxy::PlayerState state(client);                                     // class form
//   auto config = state.GetPlayerConfig();
//
// An option left out means the engine's preset: wait for the result, 5000 ms, FastBinary. A text
// result is none when the call ended without one.
//
// Failures, raised before anything is sent (the Async forms raise them at the call, before a task
// exists): RpcException "Rpc无法执行。" when the client's TryCanInvoke gate refuses; the class form
// first raises RpcException "IRpcClient为空，请先初始化或者进行赋值" without a client. Everything
// else comes from the client unchanged: TimeoutException "等待结果超时", RpcException with the
// reply's status text, NotConnectedException when the connection ends during the call.
//
// Threads: the free functions are stateless; the class form guards its Client.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/rpc/invoke/InvokeOption.h>

namespace RpcProxy {

using Corvane::InvokeOption;
using Corvane::IRpcClient;
using Corvane::Task;
using TextResult = std::optional<std::string>;
using OptionalOption = std::optional<InvokeOption>;

TextResult GetPlayerType(IRpcClient& client, const OptionalOption& option = std::nullopt);
TextResult GetMediaList(IRpcClient& client, const OptionalOption& option = std::nullopt);
TextResult GetDeviceState(IRpcClient& client, const OptionalOption& option = std::nullopt);
TextResult GetPlayerConfig(IRpcClient& client, const OptionalOption& option = std::nullopt);
/// `json` is the whole configuration, or the empty text (never null on the wire) to send none.
TextResult SetPlayerConfig(IRpcClient& client, const std::string& json,
                           const OptionalOption& option = std::nullopt);
void SetMessageToPlayer(IRpcClient& client, const std::string& message,
                        const OptionalOption& option = std::nullopt);
void EnterUpdateMode(IRpcClient& client, const OptionalOption& option = std::nullopt);
TextResult DeleteFileByFileName(IRpcClient& client, const std::string& fileName,
                                const OptionalOption& option = std::nullopt);
void ClearMedialibrary(IRpcClient& client, const OptionalOption& option = std::nullopt);

Task<TextResult> GetPlayerTypeAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);
Task<TextResult> GetMediaListAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);
Task<TextResult> GetDeviceStateAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);
Task<TextResult> GetPlayerConfigAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);
Task<TextResult> SetPlayerConfigAsync(IRpcClient& client, std::string json,
                                      const OptionalOption& option = std::nullopt);
Task<void> SetMessageToPlayerAsync(IRpcClient& client, std::string message,
                                   const OptionalOption& option = std::nullopt);
Task<void> EnterUpdateModeAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);
Task<TextResult> DeleteFileByFileNameAsync(IRpcClient& client, std::string fileName,
                                           const OptionalOption& option = std::nullopt);
Task<void> ClearMedialibraryAsync(IRpcClient& client, const OptionalOption& option = std::nullopt);

/// The PlayerState contract as an object; what generated proxies implement.
class IPlayerState {
 public:
  virtual ~IPlayerState() = default;

  virtual std::shared_ptr<IRpcClient> Client() const = 0;
  virtual void SetClient(std::shared_ptr<IRpcClient> client) = 0;

  virtual TextResult GetPlayerType(const OptionalOption& option = std::nullopt) = 0;
  virtual TextResult GetMediaList(const OptionalOption& option = std::nullopt) = 0;
  virtual TextResult GetDeviceState(const OptionalOption& option = std::nullopt) = 0;
  virtual TextResult GetPlayerConfig(const OptionalOption& option = std::nullopt) = 0;
  virtual TextResult SetPlayerConfig(const std::string& json,
                                     const OptionalOption& option = std::nullopt) = 0;
  virtual void SetMessageToPlayer(const std::string& message,
                                  const OptionalOption& option = std::nullopt) = 0;
  virtual void EnterUpdateMode(const OptionalOption& option = std::nullopt) = 0;
  virtual TextResult DeleteFileByFileName(const std::string& fileName,
                                          const OptionalOption& option = std::nullopt) = 0;
  virtual void ClearMedialibrary(const OptionalOption& option = std::nullopt) = 0;

  virtual Task<TextResult> GetPlayerTypeAsync(const OptionalOption& option = std::nullopt) = 0;
  virtual Task<TextResult> GetMediaListAsync(const OptionalOption& option = std::nullopt) = 0;
  virtual Task<TextResult> GetDeviceStateAsync(const OptionalOption& option = std::nullopt) = 0;
  virtual Task<TextResult> GetPlayerConfigAsync(const OptionalOption& option = std::nullopt) = 0;
  virtual Task<TextResult> SetPlayerConfigAsync(std::string json,
                                                const OptionalOption& option = std::nullopt) = 0;
  virtual Task<void> SetMessageToPlayerAsync(std::string message,
                                             const OptionalOption& option = std::nullopt) = 0;
  virtual Task<void> EnterUpdateModeAsync(const OptionalOption& option = std::nullopt) = 0;
  virtual Task<TextResult> DeleteFileByFileNameAsync(std::string fileName,
                                                     const OptionalOption& option = std::nullopt) = 0;
  virtual Task<void> ClearMedialibraryAsync(const OptionalOption& option = std::nullopt) = 0;
};

/// The class form over a client it shares; each call first checks that a client is set.
class PlayerState final : public IPlayerState {
 public:
  explicit PlayerState(std::shared_ptr<IRpcClient> client = nullptr) : m_client(std::move(client)) {}

  std::shared_ptr<IRpcClient> Client() const override;
  void SetClient(std::shared_ptr<IRpcClient> client) override;

  TextResult GetPlayerType(const OptionalOption& option = std::nullopt) override;
  TextResult GetMediaList(const OptionalOption& option = std::nullopt) override;
  TextResult GetDeviceState(const OptionalOption& option = std::nullopt) override;
  TextResult GetPlayerConfig(const OptionalOption& option = std::nullopt) override;
  TextResult SetPlayerConfig(const std::string& json, const OptionalOption& option = std::nullopt) override;
  void SetMessageToPlayer(const std::string& message, const OptionalOption& option = std::nullopt) override;
  void EnterUpdateMode(const OptionalOption& option = std::nullopt) override;
  TextResult DeleteFileByFileName(const std::string& fileName,
                                  const OptionalOption& option = std::nullopt) override;
  void ClearMedialibrary(const OptionalOption& option = std::nullopt) override;

  Task<TextResult> GetPlayerTypeAsync(const OptionalOption& option = std::nullopt) override;
  Task<TextResult> GetMediaListAsync(const OptionalOption& option = std::nullopt) override;
  Task<TextResult> GetDeviceStateAsync(const OptionalOption& option = std::nullopt) override;
  Task<TextResult> GetPlayerConfigAsync(const OptionalOption& option = std::nullopt) override;
  Task<TextResult> SetPlayerConfigAsync(std::string json,
                                        const OptionalOption& option = std::nullopt) override;
  Task<void> SetMessageToPlayerAsync(std::string message,
                                     const OptionalOption& option = std::nullopt) override;
  Task<void> EnterUpdateModeAsync(const OptionalOption& option = std::nullopt) override;
  Task<TextResult> DeleteFileByFileNameAsync(std::string fileName,
                                             const OptionalOption& option = std::nullopt) override;
  Task<void> ClearMedialibraryAsync(const OptionalOption& option = std::nullopt) override;

 private:
  /// The client; RpcException "IRpcClient为空，请先初始化或者进行赋值" when none is set.
  std::shared_ptr<IRpcClient> RequireClient() const;

  mutable std::mutex m_mutex;  // guards m_client
  std::shared_ptr<IRpcClient> m_client;
};

}  // namespace RpcProxy
