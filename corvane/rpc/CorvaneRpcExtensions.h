#pragma once
// Small operations that every CorvaneRpc transport and user shares.

#include <concepts>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <corvane/core/results/ResultCode.h>
#include <corvane/rpc/actor/IDRpcActor.h>
#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/channels/ChannelStatus.h>

namespace Corvane {

class CorvaneConfig;
class FileOperator;
class FixedHeaderPackageAdapter;
class ITcpClientBase;

/// A new adapter with the framing of CorvaneRpc on TCP: a 4-byte little-endian length before each
/// message. A partial frame waits for its rest however long the pause (a pause of a second inside
/// a frame is common on wireless links), unless `config` sets "CacheTimeoutEnable"; the other
/// adapter keys of `config` are applied when the connection installs the adapter. `config` may
/// be null.
std::shared_ptr<FixedHeaderPackageAdapter> NewCorvaneRpcAdapter(const CorvaneConfig* config);

/// Frames `client` for CorvaneRpc: installs a new NewCorvaneRpcAdapter (the client's configuration
/// applied) and sets its Protocol to CorvaneRpcUtility::CorvaneRpcProtocol(). A client that
/// allows no adapter change refuses with InvalidOperationException
/// "不允许自由调用SetDataHandlingAdapter进行赋值。" and keeps its protocol.
void SwitchProtocolToCorvaneRpc(ITcpClientBase& client);

/// The outcome of a transfer whose channel ended with `status`: Completed is Success, Cancel is
/// Canceled, Overtime is Overtime, Default (still open) is Default, every other value Error.
ResultCode ToResultCode(ChannelStatus status);

/// Pulls the file of every operator from `client`'s peer (IFileTransferActor::PullFile), at most
/// `multipleCount` at once, in order, and returns once all have ended. Each outcome is in its
/// operator; a null operator is skipped. CorvaneException "并行数量不能小于1。" for a count below 1,
/// before anything starts. A transfer that throws (a transport without file transfer does) ends
/// the run: nothing more starts, and its failure passes on once the running transfers have ended.
void PullFiles(IRpcActor& client, int32_t multipleCount,
               const std::vector<std::shared_ptr<FileOperator>>& fileOperators);
/// The same with pushes.
void PushFiles(IRpcActor& client, int32_t multipleCount,
               const std::vector<std::shared_ptr<FileOperator>>& fileOperators);
/// PullFiles on the worker pool; returns at once and gives no handle: poll the operators. The
/// work holds `client` until it ends. The count is checked at the call.
void PullFilesAsync(std::shared_ptr<IRpcActor> client, int32_t multipleCount,
                    std::vector<std::shared_ptr<FileOperator>> fileOperators);
void PushFilesAsync(std::shared_ptr<IRpcActor> client, int32_t multipleCount,
                    std::vector<std::shared_ptr<FileOperator>> fileOperators);

/// An RPC client over `client` whose every call goes to the client `targetId` of the same service
/// (an IDRpcActor: see there for its failures, and for its Dispose, which disposes `client`).
template <std::derived_from<IRpcActor> TRpcActor>
std::shared_ptr<IRpcClient> CreateIDRpcClient(std::shared_ptr<TRpcActor> client, std::string targetId) {
  return std::make_shared<IDRpcActor>(std::move(targetId), std::move(client));
}

}  // namespace Corvane
