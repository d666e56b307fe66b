#include <corvane/rpc/transport/RpcActorForwarder.h>

#include <utility>

#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

std::shared_ptr<RpcActor> RpcActorForwarder::RequireActor() const {
  return Required(RpcActor());
}

std::shared_ptr<RpcActor> RpcActorForwarder::SessionActor() const {
  return RpcActor();
}

std::shared_ptr<RpcActor> RpcActorForwarder::RequireSessionActor() const {
  return Required(SessionActor());
}

std::shared_ptr<RpcActor> RpcActorForwarder::Required(std::shared_ptr<Corvane::RpcActor> actor) {
  if (!actor) throw NotConnectedException();
  return actor;
}

// A call to another client by its ID is relayed over the session.
std::shared_ptr<RpcActor> RpcActorForwarder::ActorFor(const RpcCall& call) const {
  return call.TargetId ? RequireSessionActor() : RequireActor();
}

IRpcClient::CanInvokePredicate RpcActorForwarder::TryCanInvoke() const {
  auto actor = RpcActor();
  return actor ? actor->TryCanInvoke() : nullptr;
}

void RpcActorForwarder::SetTryCanInvoke(CanInvokePredicate predicate) {
  RequireActor()->SetTryCanInvoke(std::move(predicate));
}

RpcCallResult RpcActorForwarder::InvokeBoxed(const RpcCall& call) {
  return ActorFor(call)->InvokeBoxed(call);
}

Task<RpcCallResult> RpcActorForwarder::InvokeBoxedAsync(RpcCall call) {
  auto actor = ActorFor(call);
  return actor->InvokeBoxedAsync(std::move(call));
}

bool RpcActorForwarder::IsHandshaked() const {
  auto actor = RpcActor();
  return actor && actor->IsHandshaked();
}

std::string RpcActorForwarder::RootPath() const {
  auto actor = SessionActor();
  return actor ? actor->RootPath() : std::string();
}

void RpcActorForwarder::SetRootPath(std::string rootPath) {
  RequireSessionActor()->SetRootPath(std::move(rootPath));
}

void RpcActorForwarder::ResetID(const std::string& id, std::chrono::milliseconds timeout) {
  RequireSessionActor()->ResetID(id, timeout);
}

std::shared_ptr<const SerializationSelector> RpcActorForwarder::SerializationSelector() const {
  return RequireActor()->SerializationSelector();
}

bool RpcActorForwarder::Ping(std::chrono::milliseconds timeout) {
  auto actor = RpcActor();
  return actor && actor->Ping(timeout);
}

bool RpcActorForwarder::Ping(const std::string& targetId, std::chrono::milliseconds timeout) {
  auto actor = SessionActor();
  return actor && actor->Ping(targetId, timeout);
}

bool RpcActorForwarder::ChannelExisted(int32_t id) const {
  auto actor = SessionActor();
  return actor && actor->ChannelExisted(id);
}

std::shared_ptr<Channel> RpcActorForwarder::CreateChannel() {
  return RequireSessionActor()->CreateChannel();
}

std::shared_ptr<Channel> RpcActorForwarder::CreateChannel(int32_t id) {
  return RequireSessionActor()->CreateChannel(id);
}

std::shared_ptr<Channel> RpcActorForwarder::CreateChannel(const std::string& targetId) {
  return RequireSessionActor()->CreateChannel(targetId);
}

std::shared_ptr<Channel> RpcActorForwarder::CreateChannel(const std::string& targetId, int32_t id) {
  return RequireSessionActor()->CreateChannel(targetId, id);
}

bool RpcActorForwarder::TrySubscribeChannel(int32_t id, std::shared_ptr<Channel>& channel) {
  auto actor = SessionActor();
  return actor && actor->TrySubscribeChannel(id, channel);
}

Result RpcActorForwarder::PushFile(std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PushFile(std::move(fileOperator));
}

Task<Result> RpcActorForwarder::PushFileAsync(std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PushFileAsync(std::move(fileOperator));
}

Result RpcActorForwarder::PullFile(std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PullFile(std::move(fileOperator));
}

Task<Result> RpcActorForwarder::PullFileAsync(std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PullFileAsync(std::move(fileOperator));
}

Result RpcActorForwarder::PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PushFile(targetId, std::move(fileOperator));
}

Task<Result> RpcActorForwarder::PushFileAsync(std::string targetId,
                                              std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PushFileAsync(std::move(targetId), std::move(fileOperator));
}

Result RpcActorForwarder::PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PullFile(targetId, std::move(fileOperator));
}

Task<Result> RpcActorForwarder::PullFileAsync(std::string targetId,
                                              std::shared_ptr<FileOperator> fileOperator) {
  return RequireSessionActor()->PullFileAsync(std::move(targetId), std::move(fileOperator));
}

PullSmallFileResult RpcActorForwarder::PullSmallFile(const std::string& path,
                                                     const std::optional<Corvane::Metadata>& metadata,
                                                     std::chrono::milliseconds timeout,
                                                     std::stop_token token) {
  return RequireSessionActor()->PullSmallFile(path, metadata, timeout, std::move(token));
}

Task<PullSmallFileResult> RpcActorForwarder::PullSmallFileAsync(std::string path,
                                                                std::optional<Corvane::Metadata> metadata,
                                                                std::chrono::milliseconds timeout,
                                                                std::stop_token token) {
  return RequireSessionActor()->PullSmallFileAsync(std::move(path), std::move(metadata), timeout,
                                                   std::move(token));
}

PullSmallFileResult RpcActorForwarder::PullSmallFile(const std::string& targetId, const std::string& path,
                                                     const std::optional<Corvane::Metadata>& metadata,
                                                     std::chrono::milliseconds timeout,
                                                     std::stop_token token) {
  return RequireSessionActor()->PullSmallFile(targetId, path, metadata, timeout, std::move(token));
}

Task<PullSmallFileResult> RpcActorForwarder::PullSmallFileAsync(std::string targetId, std::string path,
                                                                std::optional<Corvane::Metadata> metadata,
                                                                std::chrono::milliseconds timeout,
                                                                std::stop_token token) {
  return RequireSessionActor()->PullSmallFileAsync(std::move(targetId), std::move(path), std::move(metadata),
                                                   timeout, std::move(token));
}

Result RpcActorForwarder::PushSmallFile(const std::string& savePath, const std::filesystem::path& fileInfo,
                                        const std::optional<Corvane::Metadata>& metadata,
                                        std::chrono::milliseconds timeout, std::stop_token token) {
  return RequireSessionActor()->PushSmallFile(savePath, fileInfo, metadata, timeout, std::move(token));
}

Task<Result> RpcActorForwarder::PushSmallFileAsync(std::string savePath, std::filesystem::path fileInfo,
                                                   std::optional<Corvane::Metadata> metadata,
                                                   std::chrono::milliseconds timeout, std::stop_token token) {
  return RequireSessionActor()->PushSmallFileAsync(std::move(savePath), std::move(fileInfo),
                                                   std::move(metadata), timeout, std::move(token));
}

Result RpcActorForwarder::PushSmallFile(const std::string& targetId, const std::string& savePath,
                                        const std::filesystem::path& fileInfo,
                                        const std::optional<Corvane::Metadata>& metadata,
                                        std::chrono::milliseconds timeout, std::stop_token token) {
  return RequireSessionActor()->PushSmallFile(targetId, savePath, fileInfo, metadata, timeout,
                                              std::move(token));
}

Task<Result> RpcActorForwarder::PushSmallFileAsync(std::string targetId, std::string savePath,
                                                   std::filesystem::path fileInfo,
                                                   std::optional<Corvane::Metadata> metadata,
                                                   std::chrono::milliseconds timeout, std::stop_token token) {
  return RequireSessionActor()->PushSmallFileAsync(std::move(targetId), std::move(savePath),
                                                   std::move(fileInfo), std::move(metadata), timeout,
                                                   std::move(token));
}

Result RpcActorForwarder::SendStream(std::shared_ptr<Stream> stream,
                                     std::shared_ptr<StreamOperator> streamOperator,
                                     std::optional<Corvane::Metadata> metadata) {
  return RequireSessionActor()->SendStream(std::move(stream), std::move(streamOperator), std::move(metadata));
}

Task<Result> RpcActorForwarder::SendStreamAsync(std::shared_ptr<Stream> stream,
                                                std::shared_ptr<StreamOperator> streamOperator,
                                                std::optional<Corvane::Metadata> metadata) {
  return RequireSessionActor()->SendStreamAsync(std::move(stream), std::move(streamOperator),
                                                std::move(metadata));
}

void RpcActorForwarder::Send(int16_t protocol, std::span<const uint8_t> payload) {
  RequireActor()->Send(protocol, payload);
}

Task<void> RpcActorForwarder::SendAsync(int16_t protocol, std::span<const uint8_t> payload) {
  return RequireActor()->SendAsync(protocol, payload);
}

}  // namespace Corvane
