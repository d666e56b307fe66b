#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <corvane/rpc/transport/CorvaneRpcParser.h>
#include <corvane/rpc/transport/ICorvaneRpcService.h>

namespace Corvane {

class RpcActor;

/// The operations of a CorvaneRpc service towards one client by its ID, each run on that
/// client's actor as a call on the client itself would be. A transport's service derives from it
/// and finds its admitted connections' actors. An ID that no admitted connection has fails with
/// ClientNotFindException "没有找到ID为{0}的客户端。" at the call (the Async forms before any task),
/// except for Ping (false) and the small-file forms (an Error result).
class CorvaneRpcServiceBase : public CorvaneRpcParser, public virtual ICorvaneRpcService {
 public:
  using ICorvaneRpcService::Invoke;
  using ICorvaneRpcService::InvokeAsync;
  using ICorvaneRpcService::Ping;

  /// ArgumentException for a call without a target ID.
  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;
  bool Ping(const std::string& targetId,
            std::chrono::milliseconds timeout = IRpcActorBase::kDefaultPingTimeout) override;
  /// A channel to the client with `targetId`, opened on its connection.
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId) override;
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId, int32_t id) override;
  Result PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PushFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Result PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PullFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  PullSmallFileResult PullSmallFile(const std::string& targetId, const std::string& path,
                                    const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                                    std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                    std::stop_token token = {}) override;
  Task<PullSmallFileResult> PullSmallFileAsync(std::string targetId, std::string path,
                                               std::optional<Corvane::Metadata> metadata = std::nullopt,
                                               std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                               std::stop_token token = {}) override;
  Result PushSmallFile(const std::string& targetId, const std::string& savePath,
                       const std::filesystem::path& fileInfo,
                       const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                       std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                       std::stop_token token = {}) override;
  Task<Result> PushSmallFileAsync(std::string targetId, std::string savePath, std::filesystem::path fileInfo,
                                  std::optional<Corvane::Metadata> metadata = std::nullopt,
                                  std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                  std::stop_token token = {}) override;
  void Send(const std::string& targetId, int16_t protocol, std::span<const uint8_t> payload = {}) override;
  Task<void> SendAsync(const std::string& targetId, int16_t protocol,
                       std::span<const uint8_t> payload = {}) override;

  /// The actor of the admitted connection with `id`, or null.
  virtual std::shared_ptr<Corvane::RpcActor> FindRpcActor(const std::string& id) const = 0;

 private:
  std::shared_ptr<Corvane::RpcActor> RequireRpcActor(const std::optional<std::string>& id) const;
};

}  // namespace Corvane
