#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <corvane/rpc/actor/IRpcActorBase.h>
#include <corvane/rpc/actor/ITargetRpcActor.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/rpc/transfer/IFileTransferActor.h>

namespace Corvane {

class Channel;
class Stream;
class StreamOperator;

/// The CorvaneRpc engine of one connection as its transport's users see it: sending, calls to the
/// peer and to other clients, ping, renaming, channels and file transfers.
class IRpcActor : public virtual IRpcActorBase,
                  public virtual IRpcClient,
                  public virtual ITargetRpcActor,
                  public virtual IFileTransferActor {
 public:
  static constexpr std::chrono::milliseconds kDefaultResetIdTimeout{5000};

  using IFileTransferActor::PullFile;
  using IFileTransferActor::PullFileAsync;
  using IFileTransferActor::PullSmallFile;
  using IFileTransferActor::PullSmallFileAsync;
  using IFileTransferActor::PushFile;
  using IFileTransferActor::PushFileAsync;
  using IFileTransferActor::PushSmallFile;
  using IFileTransferActor::PushSmallFileAsync;
  using IRpcActorBase::Ping;
  using IRpcClient::Invoke;
  using IRpcClient::InvokeAsync;
  using ITargetRpcActor::CreateChannel;
  using ITargetRpcActor::Ping;
  using ITargetRpcActor::PullFile;
  using ITargetRpcActor::PullFileAsync;
  using ITargetRpcActor::PullSmallFile;
  using ITargetRpcActor::PullSmallFileAsync;
  using ITargetRpcActor::PushFile;
  using ITargetRpcActor::PushFileAsync;
  using ITargetRpcActor::PushSmallFile;
  using ITargetRpcActor::PushSmallFileAsync;
  using ITargetRpcClient::Invoke;
  using ITargetRpcClient::InvokeAsync;

  // One core serves the calls to the peer and those to other clients.
  RpcCallResult InvokeBoxed(const RpcCall& call) override = 0;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override = 0;

  /// True once the handshake succeeded, until the connection closes.
  virtual bool IsHandshaked() const = 0;
  /// The directory that relative transfer paths start from; "" by default.
  virtual std::string RootPath() const = 0;
  virtual void SetRootPath(std::string rootPath) = 0;
  /// Asks the peer to rename this connection to `id` and takes the new ID when it agrees.
  /// CorvaneException with the peer's reason when it refuses, TimeoutException "操作超时" when no
  /// answer comes in time, NotConnectedException "客户端没有连接。" when the connection closes
  /// meanwhile; the ID is then unchanged.
  virtual void ResetID(const std::string& id, std::chrono::milliseconds timeout = kDefaultResetIdTimeout) = 0;

  /// True while a channel with this ID is open on this connection.
  virtual bool ChannelExisted(int32_t id) const = 0;
  /// Opens a channel to the peer under a random ID, which the peer may replace when it has it
  /// already. The peer takes its end with TrySubscribeChannel. Failures: see ActorChannels.
  virtual std::shared_ptr<Channel> CreateChannel() = 0;
  /// Opens a channel to the peer under `id`; CorvaneException "ID为{0}的通道已存在。" when either
  /// end has it open.
  virtual std::shared_ptr<Channel> CreateChannel(int32_t id) = 0;
  /// Takes the channel `id` that the peer opened. False, with `channel` null, when there is none
  /// or another owner has taken it.
  virtual bool TrySubscribeChannel(int32_t id, std::shared_ptr<Channel>& channel) = 0;

  /// Sends the rest of `stream` (from its position to its length) to the directly connected
  /// peer, whose "OnStreamTransfering" handler supplies the stream that takes the bytes. Blocks
  /// until every byte went into the channel, without waiting for the peer to finish; the outcome
  /// is returned and stored in the operator, whose Timeout bounds each wait, whose Token cancels
  /// and whose MaxSpeed bounds the chunk size (MaxSpeed / 10 bytes, at least 1). Never throws.
  /// Outcomes: Success once the channel ended Completed; Overtime without an answer; Canceled
  /// when the Token stopped, or the peer cancelled; Error with "远程终端拒绝该操作，反馈信息：{0}。"
  /// and the peer's text when refused, with "发生异常，信息：{0}。" and the peer's text when it
  /// failed (no bucket: "未设置流容器"), with "通道设置失败。", or with the message of a local
  /// failure (a stream without a length, a read error, a connection that closed).
  virtual Result SendStream(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                            std::optional<Corvane::Metadata> metadata = std::nullopt) = 0;
  /// The same on the worker pool; the task holds the stream and the operator.
  virtual Task<Result> SendStreamAsync(std::shared_ptr<Stream> stream,
                                       std::shared_ptr<StreamOperator> streamOperator,
                                       std::optional<Corvane::Metadata> metadata = std::nullopt) = 0;
};

}  // namespace Corvane
