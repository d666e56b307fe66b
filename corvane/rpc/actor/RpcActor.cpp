#include <corvane/rpc/actor/RpcActor.h>

#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/transfer/IFileResourceController.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/sockets/ClientNotFindException.h>

namespace Corvane {

namespace {

constexpr const char* kEmptyTargetText = "“targetId”不能为 null 或空。";
constexpr const char* kEmptyKeyText = "“invokeKey”不能为 null 或空。";

std::string MissingClientText(const std::string& targetId) {
  return StringResStore::GetDescription(CorvaneStatus::ClientNotFind, {targetId});
}

// A client sends a request with a blank target to its peer itself.
std::optional<std::string> RoutedTo(const std::string& targetId) {
  return HasValue(targetId) ? std::optional(targetId) : std::nullopt;
}

std::shared_ptr<const SerializationSelector> DefaultSelector() {
  static const auto selector = std::make_shared<const DefaultSerializationSelector>();
  return selector;
}

}  // namespace

std::shared_ptr<RpcActor> RpcActor::Create(bool isService) {
  return std::make_shared<RpcActor>(Passkey{}, isService);
}

RpcActor::RpcActor(Passkey, bool isService)
    : m_isService(isService),
      m_serializationSelector(DefaultSelector()),
      m_callbacks(std::make_shared<const RpcActorCallbacks>()) {
  m_handshake.Register(m_dispatcher);
  m_ping.Register(m_dispatcher);
  m_invoker.Register(m_dispatcher);
  m_executor.Register(m_dispatcher);
  m_channels.Register(m_dispatcher);
  m_smallFiles.Register(m_dispatcher);
  m_filePush.Register(m_dispatcher);
  m_filePull.Register(m_dispatcher);
  m_streams.Register(m_dispatcher);
}

RpcActor::~RpcActor() = default;

// ---- configuration ----

std::optional<std::string> RpcActor::ID() const {
  std::lock_guard lock(m_mutex);
  return m_id;
}

void RpcActor::SetID(std::optional<std::string> id) {
  std::lock_guard lock(m_mutex);
  m_id = std::move(id);
}

std::shared_ptr<ILog> RpcActor::Logger() const {
  std::lock_guard lock(m_mutex);
  return m_logger;
}

void RpcActor::SetLogger(std::shared_ptr<ILog> logger) {
  std::lock_guard lock(m_mutex);
  m_logger = std::move(logger);
}

std::shared_ptr<const SerializationSelector> RpcActor::SerializationSelector() const {
  std::lock_guard lock(m_mutex);
  return m_serializationSelector;
}

void RpcActor::SetSerializationSelector(std::shared_ptr<const Corvane::SerializationSelector> selector) {
  std::lock_guard lock(m_mutex);
  m_serializationSelector = std::move(selector);
}

std::shared_ptr<RpcStore> RpcActor::RpcStore() const {
  std::lock_guard lock(m_mutex);
  return m_rpcStore;
}

void RpcActor::SetRpcStore(std::shared_ptr<Corvane::RpcStore> store) {
  std::lock_guard lock(m_mutex);
  m_rpcStore = std::move(store);
}

std::shared_ptr<ICaller> RpcActor::Caller() const {
  std::lock_guard lock(m_mutex);
  return m_caller.lock();
}

void RpcActor::SetCaller(std::weak_ptr<ICaller> caller) {
  std::lock_guard lock(m_mutex);
  m_caller = std::move(caller);
}

std::string RpcActor::RootPath() const {
  std::lock_guard lock(m_mutex);
  return m_rootPath;
}

void RpcActor::SetRootPath(std::string rootPath) {
  std::lock_guard lock(m_mutex);
  m_rootPath = std::move(rootPath);
}

RpcActorCallbacks RpcActor::Callbacks() const {
  return *CallbacksSnapshot();
}

void RpcActor::SetCallbacks(RpcActorCallbacks callbacks) {
  auto replacement = std::make_shared<const RpcActorCallbacks>(std::move(callbacks));
  std::lock_guard lock(m_mutex);
  // A dispose has unset them for good.
  if (!IsDisposing()) m_callbacks.swap(replacement);
}

std::shared_ptr<const RpcActorCallbacks> RpcActor::CallbacksSnapshot() const {
  std::lock_guard lock(m_mutex);
  return m_callbacks;
}

bool RpcActor::ReceiveInPlace(const std::function<bool()>& done,
                              std::chrono::steady_clock::time_point deadline) const {
  std::shared_ptr<const RpcActorCallbacks> callbacks = CallbacksSnapshot();
  return callbacks->ReceiveInPlace && callbacks->ReceiveInPlace(done, deadline);
}

IRpcClient::CanInvokePredicate RpcActor::TryCanInvoke() const {
  std::lock_guard lock(m_mutex);
  return m_tryCanInvoke;
}

void RpcActor::SetTryCanInvoke(CanInvokePredicate predicate) {
  std::lock_guard lock(m_mutex);
  m_tryCanInvoke = std::move(predicate);
}

std::shared_ptr<IFileResourceController> RpcActor::FileController() const {
  std::lock_guard lock(m_mutex);
  return m_fileController;
}

void RpcActor::SetFileController(std::shared_ptr<IFileResourceController> controller) {
  std::lock_guard lock(m_mutex);
  m_fileController = std::move(controller);
}

// ---- the transport's side ----

void RpcActor::InputReceivedData(std::span<const uint8_t> body) {
  m_dispatcher.Dispatch(body);
}

void RpcActor::Send(int16_t protocol, std::span<const uint8_t> payload) {
  std::shared_ptr<const RpcActorCallbacks> callbacks = CallbacksSnapshot();
  if (!callbacks->OutputSend) return;
  MessageBody message(protocol, payload);
  callbacks->OutputSend(*this, message.Segments());
}

Task<void> RpcActor::SendAsync(int16_t protocol, std::span<const uint8_t> payload) {
  return RunOnPool(
      [self = shared_from_this(), protocol, bytes = std::vector<uint8_t>(payload.begin(), payload.end())] {
        self->Send(protocol, bytes);
      });
}

// ---- connection ----

void RpcActor::Handshake(const std::optional<std::string>& verifyToken, const std::optional<std::string>& id,
                         std::stop_token token, std::chrono::milliseconds timeout,
                         const std::optional<Corvane::Metadata>& metadata) {
  m_handshake.Handshake(verifyToken, id, std::move(token), timeout, metadata);
}

void RpcActor::Close(const std::string& message) {
  if (!m_isHandshaked.exchange(false, std::memory_order_acq_rel)) return;
  EndActivity();
  std::shared_ptr<const RpcActorCallbacks> callbacks = CallbacksSnapshot();
  if (callbacks->OnClose) callbacks->OnClose(*this, message);
}

void RpcActor::EndActivity() {
  m_generation.fetch_add(1, std::memory_order_acq_rel);
  m_executor.CancelAll();
  m_waits.CancelAll();
  InterruptReceiveInPlace(*CallbacksSnapshot());
  m_channels.EndAll();
  m_filePush.EndAll();
}

void RpcActor::InterruptReceiveInPlace(const RpcActorCallbacks& callbacks) {
  // A caller that receives in place sees its cancelled wait only when it looks again.
  if (callbacks.InterruptReceiveInPlace) callbacks.InterruptReceiveInPlace();
}

bool RpcActor::Ping(std::chrono::milliseconds timeout) {
  return m_ping.Ping(std::nullopt, timeout);
}

bool RpcActor::Ping(const std::string& targetId, std::chrono::milliseconds timeout) {
  if (!m_isService) return m_ping.Ping(targetId, timeout);
  std::shared_ptr<RpcActor> target;
  return TryFindRpcActor(targetId, target) && target->Ping(timeout);
}

void RpcActor::ResetID(const std::string& id, std::chrono::milliseconds timeout) {
  m_handshake.ResetID(id, timeout);
}

bool RpcActor::TryFindRpcActor(const std::optional<std::string>& targetId, std::shared_ptr<RpcActor>& actor) {
  actor.reset();
  if (targetId == ID()) {
    actor = shared_from_this();
    return true;
  }
  std::shared_ptr<const RpcActorCallbacks> callbacks = CallbacksSnapshot();
  if (!callbacks->OnFindRpcActor || !targetId) return false;
  std::shared_ptr<RpcActor> found = callbacks->OnFindRpcActor(*targetId);
  // A connection whose token was never accepted is not there for anyone else.
  if (!found || (found.get() != this && !found->IsHandshaked())) return false;
  actor = std::move(found);
  return true;
}

bool RpcActor::TryRoute(const RouteType& routeType, WaitRouterPackage& package) {
  return m_routing.TryRoute(routeType, package);
}

bool RpcActor::TryRoute(const RouteType& routeType, RouterPackage& package) {
  return m_routing.TryRoute(routeType, package);
}

// ---- invoke ----

RpcCallResult RpcActor::InvokeBoxed(const RpcCall& call) {
  if (!call.TargetId) return m_invoker.Invoke(call, std::nullopt);
  if (call.TargetId->empty()) throw ArgumentException(kEmptyTargetText, "targetId");
  if (call.InvokeKey.empty()) throw ArgumentException(kEmptyKeyText, "invokeKey");
  if (!m_isService) return m_invoker.Invoke(call, call.TargetId);
  std::shared_ptr<RpcActor> target;
  if (!TryFindRpcActor(call.TargetId, target)) throw ClientNotFindException(*call.TargetId);
  return target->m_invoker.Invoke(call, std::nullopt);
}

Task<RpcCallResult> RpcActor::InvokeBoxedAsync(RpcCall call) {
  return RunOnPool([self = shared_from_this(), call = std::move(call)] { return self->InvokeBoxed(call); });
}

// ---- channels ----

bool RpcActor::ChannelExisted(int32_t id) const {
  return m_channels.Exists(id);
}

std::shared_ptr<Channel> RpcActor::CreateChannel() {
  return m_channels.Create(std::nullopt, std::nullopt);
}

std::shared_ptr<Channel> RpcActor::CreateChannel(int32_t id) {
  return m_channels.Create(std::nullopt, id);
}

std::shared_ptr<Channel> RpcActor::CreateChannel(const std::string& targetId) {
  return CreateChannelTo(targetId, std::nullopt);
}

std::shared_ptr<Channel> RpcActor::CreateChannel(const std::string& targetId, int32_t id) {
  return CreateChannelTo(targetId, id);
}

std::shared_ptr<Channel> RpcActor::CreateChannelTo(const std::string& targetId, std::optional<int32_t> id) {
  if (targetId.empty()) throw ArgumentException(kEmptyTargetText, "targetId");
  if (!m_isService) return m_channels.Create(targetId, id);
  std::shared_ptr<RpcActor> target;
  if (!TryFindRpcActor(targetId, target)) throw ClientNotFindException(targetId);
  return target->m_channels.Create(std::nullopt, id);
}

bool RpcActor::TrySubscribeChannel(int32_t id, std::shared_ptr<Channel>& channel) {
  channel = m_channels.TrySubscribe(id);
  return channel != nullptr;
}

void RpcActor::RestrictEngineProtocols(std::vector<int16_t> allowed) {
  m_dispatcher.RestrictEngineProtocols(std::move(allowed));
}

bool RpcActor::HasCallsInProgress() const {
  return m_waits.HasWaiting() || m_executor.HasRunningCalls();
}

// ---- files ----

template <class F>
Result RpcActor::WithTarget(const std::string& targetId, const std::shared_ptr<FileOperator>& fileOperator,
                            F transfer) {
  if (!m_isService) return transfer(*this, RoutedTo(targetId));
  std::shared_ptr<RpcActor> target;
  if (!TryFindRpcActor(targetId, target))
    return SettleOperator(fileOperator, Result::FromError(MissingClientText(targetId)));
  return transfer(*target, std::nullopt);
}

Result RpcActor::PushFile(std::shared_ptr<FileOperator> fileOperator) {
  return m_filePush.Push(std::nullopt, fileOperator);
}

Task<Result> RpcActor::PushFileAsync(std::shared_ptr<FileOperator> fileOperator) {
  return RunOnPool([self = shared_from_this(), fileOperator = std::move(fileOperator)] {
    return self->PushFile(fileOperator);
  });
}

Result RpcActor::PullFile(std::shared_ptr<FileOperator> fileOperator) {
  return m_filePull.Pull(std::nullopt, fileOperator);
}

Task<Result> RpcActor::PullFileAsync(std::shared_ptr<FileOperator> fileOperator) {
  return RunOnPool([self = shared_from_this(), fileOperator = std::move(fileOperator)] {
    return self->PullFile(fileOperator);
  });
}

Result RpcActor::PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) {
  return WithTarget(targetId, fileOperator, [&](RpcActor& actor, const std::optional<std::string>& routedTo) {
    return actor.m_filePush.Push(routedTo, fileOperator);
  });
}

Task<Result> RpcActor::PushFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) {
  return RunOnPool(
      [self = shared_from_this(), targetId = std::move(targetId), fileOperator = std::move(fileOperator)] {
        return self->PushFile(targetId, fileOperator);
      });
}

Result RpcActor::PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) {
  return WithTarget(targetId, fileOperator, [&](RpcActor& actor, const std::optional<std::string>& routedTo) {
    return actor.m_filePull.Pull(routedTo, fileOperator);
  });
}

Task<Result> RpcActor::PullFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) {
  return RunOnPool(
      [self = shared_from_this(), targetId = std::move(targetId), fileOperator = std::move(fileOperator)] {
        return self->PullFile(targetId, fileOperator);
      });
}

// ---- small files ----

PullSmallFileResult RpcActor::PullSmallFile(const std::string& path,
                                            const std::optional<Corvane::Metadata>& metadata,
                                            std::chrono::milliseconds timeout, std::stop_token token) {
  return m_smallFiles.Pull(std::nullopt, path, metadata, timeout, token);
}

Task<PullSmallFileResult> RpcActor::PullSmallFileAsync(std::string path,
                                                       std::optional<Corvane::Metadata> metadata,
                                                       std::chrono::milliseconds timeout,
                                                       std::stop_token token) {
  return RunOnPool(
      [self = shared_from_this(), path = std::move(path), metadata = std::move(metadata), timeout,
       token = std::move(token)] { return self->PullSmallFile(path, metadata, timeout, token); });
}

PullSmallFileResult RpcActor::PullSmallFile(const std::string& targetId, const std::string& path,
                                            const std::optional<Corvane::Metadata>& metadata,
                                            std::chrono::milliseconds timeout, std::stop_token token) {
  if (!m_isService) return m_smallFiles.Pull(RoutedTo(targetId), path, metadata, timeout, token);
  std::shared_ptr<RpcActor> target;
  if (!TryFindRpcActor(targetId, target))
    return PullSmallFileResult(ResultCode::Error, MissingClientText(targetId));
  return target->m_smallFiles.Pull(std::nullopt, path, metadata, timeout, token);
}

Task<PullSmallFileResult> RpcActor::PullSmallFileAsync(std::string targetId, std::string path,
                                                       std::optional<Corvane::Metadata> metadata,
                                                       std::chrono::milliseconds timeout,
                                                       std::stop_token token) {
  return RunOnPool([self = shared_from_this(), targetId = std::move(targetId), path = std::move(path),
                    metadata = std::move(metadata), timeout, token = std::move(token)] {
    return self->PullSmallFile(targetId, path, metadata, timeout, token);
  });
}

Result RpcActor::PushSmallFile(const std::string& savePath, const std::filesystem::path& fileInfo,
                               const std::optional<Corvane::Metadata>& metadata,
                               std::chrono::milliseconds timeout, std::stop_token token) {
  return m_smallFiles.Push(std::nullopt, savePath, fileInfo, metadata, timeout, token);
}

Task<Result> RpcActor::PushSmallFileAsync(std::string savePath, std::filesystem::path fileInfo,
                                          std::optional<Corvane::Metadata> metadata,
                                          std::chrono::milliseconds timeout, std::stop_token token) {
  return RunOnPool([self = shared_from_this(), savePath = std::move(savePath), fileInfo = std::move(fileInfo),
                    metadata = std::move(metadata), timeout, token = std::move(token)] {
    return self->PushSmallFile(savePath, fileInfo, metadata, timeout, token);
  });
}

Result RpcActor::PushSmallFile(const std::string& targetId, const std::string& savePath,
                               const std::filesystem::path& fileInfo,
                               const std::optional<Corvane::Metadata>& metadata,
                               std::chrono::milliseconds timeout, std::stop_token token) {
  if (!m_isService)
    return m_smallFiles.Push(RoutedTo(targetId), savePath, fileInfo, metadata, timeout, token);
  std::shared_ptr<RpcActor> target;
  if (!TryFindRpcActor(targetId, target)) return Result::FromError(MissingClientText(targetId));
  return target->m_smallFiles.Push(std::nullopt, savePath, fileInfo, metadata, timeout, token);
}

Task<Result> RpcActor::PushSmallFileAsync(std::string targetId, std::string savePath,
                                          std::filesystem::path fileInfo,
                                          std::optional<Corvane::Metadata> metadata,
                                          std::chrono::milliseconds timeout, std::stop_token token) {
  return RunOnPool([self = shared_from_this(), targetId = std::move(targetId), savePath = std::move(savePath),
                    fileInfo = std::move(fileInfo), metadata = std::move(metadata), timeout,
                    token = std::move(token)] {
    return self->PushSmallFile(targetId, savePath, fileInfo, metadata, timeout, token);
  });
}

// ---- streams ----

Result RpcActor::SendStream(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                            std::optional<Corvane::Metadata> metadata) {
  return m_streams.Send(stream, streamOperator, metadata);
}

Task<Result> RpcActor::SendStreamAsync(std::shared_ptr<Stream> stream,
                                       std::shared_ptr<StreamOperator> streamOperator,
                                       std::optional<Corvane::Metadata> metadata) {
  return RunOnPool(
      [self = shared_from_this(), stream = std::move(stream), streamOperator = std::move(streamOperator),
       metadata = std::move(metadata)] { return self->SendStream(stream, streamOperator, metadata); });
}

// ---- end ----

void RpcActor::Dispose(bool disposing) {
  if (m_disposing.exchange(true, std::memory_order_acq_rel)) return;
  // Holds the callbacks once they are swapped out.
  auto previous = std::make_shared<const RpcActorCallbacks>();
  {
    std::lock_guard lock(m_mutex);
    m_callbacks.swap(previous);
    m_tryCanInvoke = nullptr;
    m_caller.reset();
  }
  m_isHandshaked.store(false, std::memory_order_release);
  EndActivity();
  m_waits.Dispose();
  // The callbacks were taken out first, so that nothing new starts; they still reach the transport.
  InterruptReceiveInPlace(*previous);
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
