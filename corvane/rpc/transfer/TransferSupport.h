#pragma once
// Small steps that the file pushes and pulls of an actor share.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/Result.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/core/waits/WaitDataStatus.h>
#include <corvane/rpc/transfer/FileOperator.h>

namespace Corvane {

class Channel;
class FileOperator;
class IFileResourceController;
class RpcActor;
class WaitRouterPackage;

/// The text a sending end cancels its channel with when its caller stops the transfer.
inline constexpr const char* kLocalCancelText = "主动取消";
/// The failure of a resume position outside the file.
inline constexpr const char* kResumePositionText = "续传位置超出文件长度。";

/// The message text of `status`, formatted with `args`.
std::string TransferStatusText(CorvaneStatus status, std::initializer_list<FormatArg> args = {});
/// The actor's file controller; InvalidOperationException "没有设置文件资源控制器。" without one.
std::shared_ptr<IFileResourceController> RequireFileController(const RpcActor& actor);
/// A new code that names one transfer to the other end: a random positive int32, so that codes
/// of different ends kept in one table do not meet.
int32_t NewTransferCode();
/// The text of an event's Message for the peer: none when empty, since the event's text cannot
/// be null.
std::optional<std::string> EventText(const std::string& message);
/// The message of the exception being handled.
std::string CurrentFailure();
/// Sends `record` under `protocol` on `actor` unless the connection has closed since `generation`
/// (work begun for an earlier connection of a reused actor does not answer on the current one).
/// False when not sent; a failed send is logged.
bool SendUnlessClosed(RpcActor& actor, uint64_t generation, int16_t protocol,
                      const WaitRouterPackage& record);
/// The outcome of a wait for the other end's answer that ended without one: Overtime, Canceled
/// when `token` stopped it, else Fail "未知错误" (the connection closed).
Result UnansweredResult(WaitDataStatus status, const std::stop_token& token);
/// Stores `result` in `fileOperator` when there is one, and returns it: an outcome settled before
/// any transfer begins (no client with that ID) still reaches a caller that polls the operator.
Result SettleOperator(const std::shared_ptr<FileOperator>& fileOperator, Result result);
/// Runs `steps` on `fileOperator` and stores their outcome in it once they have returned (so
/// after every file they opened is closed), Exception with its message when they throw, and
/// returns it. Error "参数‘fileOperator’为空。" for a null operator.
template <class F>
Result RunFileTransfer(const std::shared_ptr<FileOperator>& fileOperator, F steps) {
  if (!fileOperator)
    return Result::FromError(TransferStatusText(CorvaneStatus::ArgumentNull, {"fileOperator"}));
  Result result;
  try {
    result = steps(*fileOperator);
  } catch (...) {
    result = Result::FromException(CurrentFailure());
  }
  return fileOperator->SetResult(std::move(result));
}
/// Addresses `answer` back to the sender of `request`: the same Route and Sign, the IDs swapped.
void AddressBack(const WaitRouterPackage& request, WaitRouterPackage& answer);

/// Disposes a transfer's channel on every exit; it may hold none yet.
class ChannelScope {
 public:
  ChannelScope() = default;
  explicit ChannelScope(std::shared_ptr<Channel> channel) : m_channel(std::move(channel)) {}
  ~ChannelScope();
  ChannelScope(const ChannelScope&) = delete;
  ChannelScope& operator=(const ChannelScope&) = delete;

  void Reset(std::shared_ptr<Channel> channel);
  Channel* operator->() const { return m_channel.get(); }
  Channel& operator*() const { return *m_channel; }
  explicit operator bool() const { return m_channel != nullptr; }

 private:
  std::shared_ptr<Channel> m_channel;
};

}  // namespace Corvane
