#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

/// The RPC operations of a CorvaneRpc transport, each passed unchanged to the connection's actor
/// (RpcActor documents what they do and throw). Every transport derives from it and provides
/// RpcActor(); the transport itself is the Caller that executed methods see.
///
/// Without an actor (a service connection that a plugin kept from being set up) a call throws
/// NotConnectedException, Ping answers false and IsHandshaked false.
///
/// Calls, pings of the peer and user data go to RpcActor(); the rest (renaming, the root path,
/// channels, streams, file transfers and whatever is addressed to another client by ID) goes to
/// SessionActor(), through which a transport that offers only the former refuses the latter.
class RpcActorForwarder : public virtual IRpcActor, public virtual ICorvaneRpc, public virtual ICaller {
 public:
  using IRpcActor::CreateChannel;
  using IRpcActor::Invoke;
  using IRpcActor::InvokeAsync;
  using IRpcActor::Ping;
  using IRpcActor::PullFile;
  using IRpcActor::PullFileAsync;
  using IRpcActor::PullSmallFile;
  using IRpcActor::PullSmallFileAsync;
  using IRpcActor::PushFile;
  using IRpcActor::PushFileAsync;
  using IRpcActor::PushSmallFile;
  using IRpcActor::PushSmallFileAsync;

  CanInvokePredicate TryCanInvoke() const override;
  void SetTryCanInvoke(CanInvokePredicate predicate) override;
  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;

  bool IsHandshaked() const override;
  std::string RootPath() const override;
  void SetRootPath(std::string rootPath) override;
  void ResetID(const std::string& id, std::chrono::milliseconds timeout = kDefaultResetIdTimeout) override;
  std::shared_ptr<const Corvane::SerializationSelector> SerializationSelector() const override;
  bool Ping(std::chrono::milliseconds timeout = kDefaultPingTimeout) override;
  bool Ping(const std::string& targetId, std::chrono::milliseconds timeout = kDefaultPingTimeout) override;

  bool ChannelExisted(int32_t id) const override;
  std::shared_ptr<Channel> CreateChannel() override;
  std::shared_ptr<Channel> CreateChannel(int32_t id) override;
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId) override;
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId, int32_t id) override;
  bool TrySubscribeChannel(int32_t id, std::shared_ptr<Channel>& channel) override;
  Result PushFile(std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PushFileAsync(std::shared_ptr<FileOperator> fileOperator) override;
  Result PullFile(std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PullFileAsync(std::shared_ptr<FileOperator> fileOperator) override;
  Result PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PushFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Result PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PullFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  PullSmallFileResult PullSmallFile(const std::string& path,
                                    const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                                    std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                    std::stop_token token = {}) override;
  Task<PullSmallFileResult> PullSmallFileAsync(std::string path,
                                               std::optional<Corvane::Metadata> metadata = std::nullopt,
                                               std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                               std::stop_token token = {}) override;
  PullSmallFileResult PullSmallFile(const std::string& targetId, const std::string& path,
                                    const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                                    std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                    std::stop_token token = {}) override;
  Task<PullSmallFileResult> PullSmallFileAsync(std::string targetId, std::string path,
                                               std::optional<Corvane::Metadata> metadata = std::nullopt,
                                               std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                               std::stop_token token = {}) override;
  Result PushSmallFile(const std::string& savePath, const std::filesystem::path& fileInfo,
                       const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                       std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                       std::stop_token token = {}) override;
  Task<Result> PushSmallFileAsync(std::string savePath, std::filesystem::path fileInfo,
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

  Result SendStream(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                    std::optional<Corvane::Metadata> metadata = std::nullopt) override;
  Task<Result> SendStreamAsync(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                               std::optional<Corvane::Metadata> metadata = std::nullopt) override;

  /// User data under a protocol number above 0, as one frame.
  void Send(int16_t protocol, std::span<const uint8_t> payload = {}) override;
  Task<void> SendAsync(int16_t protocol, std::span<const uint8_t> payload = {}) override;

 protected:
  /// The actor, or NotConnectedException when there is none.
  std::shared_ptr<Corvane::RpcActor> RequireActor() const;
  /// The actor of the operations beyond calls, pings and user data: RpcActor() unless the
  /// transport does not offer them, in which case it throws (say NotImplementedException).
  virtual std::shared_ptr<Corvane::RpcActor> SessionActor() const;

 private:
  std::shared_ptr<Corvane::RpcActor> RequireSessionActor() const;
  std::shared_ptr<Corvane::RpcActor> ActorFor(const RpcCall& call) const;
  static std::shared_ptr<Corvane::RpcActor> Required(std::shared_ptr<Corvane::RpcActor> actor);
};

}  // namespace Corvane
