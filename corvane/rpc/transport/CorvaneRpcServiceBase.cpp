#include <corvane/rpc/transport/CorvaneRpcServiceBase.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/sockets/ClientNotFindException.h>

namespace Corvane {

namespace {

std::string MissingClientText(const std::string& targetId) {
  return StringResStore::GetDescription(CorvaneStatus::ClientNotFind, {targetId});
}

// The actor of the admitted client `id`; ClientNotFindException when no client has it, an empty
// ID included (only the calls and channels refuse an empty ID as an argument).
std::shared_ptr<RpcActor> RequireClient(const CorvaneRpcServiceBase& service, const std::string& id) {
  auto actor = id.empty() ? nullptr : service.FindRpcActor(id);
  if (!actor) throw ClientNotFindException(id);
  return actor;
}

// What a small-file transfer to a client that is not there answers.
Result MissingClient(const std::string& targetId) {
  return Result::FromError(MissingClientText(targetId));
}

template <class T>
Task<T> Completed(T value) {
  return Task<T>::FromResult(std::move(value));
}

}  // namespace

std::shared_ptr<RpcActor> CorvaneRpcServiceBase::RequireRpcActor(const std::optional<std::string>& id) const {
  if (!id || id->empty()) throw ArgumentException("“targetId”不能为 null 或空。", "targetId");
  auto actor = FindRpcActor(*id);
  if (!actor) throw ClientNotFindException(*id);
  return actor;
}

// A call addressed to a client runs on that client's actor as a call to its own peer.
RpcCallResult CorvaneRpcServiceBase::InvokeBoxed(const RpcCall& call) {
  auto actor = RequireRpcActor(call.TargetId);
  RpcCall direct = call;
  direct.TargetId.reset();
  return actor->InvokeBoxed(direct);
}

Task<RpcCallResult> CorvaneRpcServiceBase::InvokeBoxedAsync(RpcCall call) {
  auto actor = RequireRpcActor(call.TargetId);
  call.TargetId.reset();
  return actor->InvokeBoxedAsync(std::move(call));
}

bool CorvaneRpcServiceBase::Ping(const std::string& targetId, std::chrono::milliseconds timeout) {
  auto actor = targetId.empty() ? nullptr : FindRpcActor(targetId);
  return actor && actor->Ping(timeout);
}

std::shared_ptr<Channel> CorvaneRpcServiceBase::CreateChannel(const std::string& targetId) {
  return RequireRpcActor(targetId)->CreateChannel();
}

std::shared_ptr<Channel> CorvaneRpcServiceBase::CreateChannel(const std::string& targetId, int32_t id) {
  return RequireRpcActor(targetId)->CreateChannel(id);
}

Result CorvaneRpcServiceBase::PushFile(const std::string& targetId,
                                       std::shared_ptr<FileOperator> fileOperator) {
  return RequireClient(*this, targetId)->PushFile(std::move(fileOperator));
}

Task<Result> CorvaneRpcServiceBase::PushFileAsync(std::string targetId,
                                                  std::shared_ptr<FileOperator> fileOperator) {
  return RequireClient(*this, targetId)->PushFileAsync(std::move(fileOperator));
}

Result CorvaneRpcServiceBase::PullFile(const std::string& targetId,
                                       std::shared_ptr<FileOperator> fileOperator) {
  return RequireClient(*this, targetId)->PullFile(std::move(fileOperator));
}

Task<Result> CorvaneRpcServiceBase::PullFileAsync(std::string targetId,
                                                  std::shared_ptr<FileOperator> fileOperator) {
  return RequireClient(*this, targetId)->PullFileAsync(std::move(fileOperator));
}

PullSmallFileResult CorvaneRpcServiceBase::PullSmallFile(const std::string& targetId, const std::string& path,
                                                         const std::optional<Corvane::Metadata>& metadata,
                                                         std::chrono::milliseconds timeout,
                                                         std::stop_token token) {
  auto actor = FindRpcActor(targetId);
  if (!actor) return PullSmallFileResult(ResultCode::Error, MissingClientText(targetId));
  return actor->PullSmallFile(path, metadata, timeout, std::move(token));
}

Task<PullSmallFileResult> CorvaneRpcServiceBase::PullSmallFileAsync(std::string targetId, std::string path,
                                                                    std::optional<Corvane::Metadata> metadata,
                                                                    std::chrono::milliseconds timeout,
                                                                    std::stop_token token) {
  auto actor = FindRpcActor(targetId);
  if (!actor) return Completed(PullSmallFileResult(ResultCode::Error, MissingClientText(targetId)));
  return actor->PullSmallFileAsync(std::move(path), std::move(metadata), timeout, std::move(token));
}

Result CorvaneRpcServiceBase::PushSmallFile(const std::string& targetId, const std::string& savePath,
                                            const std::filesystem::path& fileInfo,
                                            const std::optional<Corvane::Metadata>& metadata,
                                            std::chrono::milliseconds timeout, std::stop_token token) {
  auto actor = FindRpcActor(targetId);
  if (!actor) return MissingClient(targetId);
  return actor->PushSmallFile(savePath, fileInfo, metadata, timeout, std::move(token));
}

Task<Result> CorvaneRpcServiceBase::PushSmallFileAsync(std::string targetId, std::string savePath,
                                                       std::filesystem::path fileInfo,
                                                       std::optional<Corvane::Metadata> metadata,
                                                       std::chrono::milliseconds timeout,
                                                       std::stop_token token) {
  auto actor = FindRpcActor(targetId);
  if (!actor) return Completed(MissingClient(targetId));
  return actor->PushSmallFileAsync(std::move(savePath), std::move(fileInfo), std::move(metadata), timeout,
                                   std::move(token));
}

void CorvaneRpcServiceBase::Send(const std::string& targetId, int16_t protocol,
                                 std::span<const uint8_t> payload) {
  RequireClient(*this, targetId)->Send(protocol, payload);
}

Task<void> CorvaneRpcServiceBase::SendAsync(const std::string& targetId, int16_t protocol,
                                            std::span<const uint8_t> payload) {
  return RequireClient(*this, targetId)->SendAsync(protocol, payload);
}

}  // namespace Corvane
