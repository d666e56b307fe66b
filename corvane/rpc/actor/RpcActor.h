#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/DisposableObject.h>
#include <corvane/rpc/actor/ActorChannels.h>
#include <corvane/rpc/actor/ActorExecutor.h>
#include <corvane/rpc/actor/ActorHandshake.h>
#include <corvane/rpc/actor/ActorInvoker.h>
#include <corvane/rpc/actor/ActorPing.h>
#include <corvane/rpc/actor/ActorRouting.h>
#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActorCallbacks.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/transfer/ActorFilePull.h>
#include <corvane/rpc/transfer/ActorFilePush.h>
#include <corvane/rpc/transfer/ActorSmallFiles.h>
#include <corvane/rpc/transfer/ActorStreams.h>

namespace Corvane {

class ICaller;
class IFileResourceController;
class RouteType;
class RouterPackage;
class RpcStore;
class WaitRouterPackage;

/// The CorvaneRpc engine of one connection. It never touches a socket: its transport feeds each
/// received frame body to InputReceivedData and sends what the actor gives to OutputSend (two
/// segments, one frame). Everything else it needs (admitting a handshake, finding other
/// connections, the methods, the events) arrives as callbacks (RpcActorCallbacks). A client
/// transport makes one actor with `isService` false; a service makes one per accepted connection
/// with `isService` true.
///
///   auto actor = RpcActor::Create(false);
///   actor->SetCaller(weakSelf);  actor->SetLogger(logger);  actor->SetRpcStore(store);
///   actor->SetCallbacks({.OutputSend = [weakSelf](RpcActor&, const RpcActorCallbacks::Segments& s) {...},
///                        .OnClose = ..., .GetInvokeMethod = ...});
///   // receive path:   actor->InputReceivedData(frameBody);
///   // disconnect:     actor->Close("...");   end of the transport: actor->Dispose();
///   actor->Handshake(token, std::nullopt);
///   int32_t sum = actor->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///   std::shared_ptr<Channel> channel = actor->CreateChannel();  // the peer: TrySubscribeChannel
///
/// Ownership: always held in a std::shared_ptr (Create); work it queues on the worker pool holds
/// it strongly, and it holds its Caller weakly. Dispose ends activity and wakes every waiter; it
/// may run twice, from any thread, from a handler.
///
/// Threads: InputReceivedData runs on the transport's receive path, one message at a time. The
/// peer's calls run on the worker pool, never on the receive path, so a method may call its
/// caller back. Every other operation may be called from any thread. The configuration setters
/// are meant for the transport, before it feeds the first message.
class RpcActor : public DisposableObject,
                 public virtual IRpcActor,
                 public std::enable_shared_from_this<RpcActor> {
 protected:
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr std::chrono::milliseconds kDefaultHandshakeTimeout{5000};
  static constexpr int32_t kDefaultMaxSmallFileLength = 1048576;

  static std::shared_ptr<RpcActor> Create(bool isService);
  /// For Create and derived actors.
  RpcActor(Passkey, bool isService);
  ~RpcActor() override;

  // ---- configuration ----

  /// True on the service end: it answers handshakes and hears nothing else before one succeeds.
  bool IsService() const { return m_isService; }
  /// The connection's ID: on a service the accepted connection's, on a client the one the
  /// service gave in the handshake.
  std::optional<std::string> ID() const;
  void SetID(std::optional<std::string> id);
  bool IsHandshaked() const override { return m_isHandshaked.load(std::memory_order_acquire); }
  void SetIsHandshaked(bool value) { m_isHandshaked.store(value, std::memory_order_release); }
  std::shared_ptr<ILog> Logger() const override;
  void SetLogger(std::shared_ptr<ILog> logger);
  /// A DefaultSerializationSelector unless set.
  std::shared_ptr<const Corvane::SerializationSelector> SerializationSelector() const override;
  void SetSerializationSelector(std::shared_ptr<const Corvane::SerializationSelector> selector);
  /// The registry that executes the peer's calls; null answers each call with status 5.
  std::shared_ptr<Corvane::RpcStore> RpcStore() const;
  void SetRpcStore(std::shared_ptr<Corvane::RpcStore> store);
  /// The object that owns the connection, handed to executed methods in their call context.
  std::shared_ptr<ICaller> Caller() const;
  void SetCaller(std::weak_ptr<ICaller> caller);
  std::string RootPath() const override;
  void SetRootPath(std::string rootPath) override;
  RpcActorCallbacks Callbacks() const;
  void SetCallbacks(RpcActorCallbacks callbacks);
  /// The callbacks as they are now; a dispose meanwhile does not take them from the holder.
  std::shared_ptr<const RpcActorCallbacks> CallbacksSnapshot() const;
  /// Receives in place of the receive path while waiting for a reply, through the transport's
  /// ReceiveInPlace callback; false without one, or when the transport cannot lend it now.
  bool ReceiveInPlace(const std::function<bool()>& done,
                      std::chrono::steady_clock::time_point deadline) const;
  CanInvokePredicate TryCanInvoke() const override;
  void SetTryCanInvoke(CanInvokePredicate predicate) override;
  /// How transfers reach the local files; without one, file requests fail (status 5) and
  /// transfers of this end throw InvalidOperationException.
  std::shared_ptr<IFileResourceController> FileController() const;
  void SetFileController(std::shared_ptr<IFileResourceController> controller);
  /// The largest file, in bytes, that this end sends or serves whole (kDefaultMaxSmallFileLength).
  int32_t MaxSmallFileLength() const { return m_maxSmallFileLength.load(std::memory_order_relaxed); }
  void SetMaxSmallFileLength(int32_t length) {
    m_maxSmallFileLength.store(length, std::memory_order_relaxed);
  }

  // ---- the transport's side ----

  /// Handles one received frame body (protocol number and payload). Malformed messages are
  /// logged and dropped; nothing here throws. The body is only borrowed for the call.
  void InputReceivedData(std::span<const uint8_t> body);
  /// Gives OutputSend the protocol number and `payload` (not copied); dropped without OutputSend.
  void Send(int16_t protocol, std::span<const uint8_t> payload = {}) override;
  Task<void> SendAsync(int16_t protocol, std::span<const uint8_t> payload = {}) override;

  // ---- connection ----

  /// Client end of the handshake (see ActorHandshake): asks to be admitted with `verifyToken`
  /// and, when `id` is not empty, the ID to have.
  void Handshake(const std::optional<std::string>& verifyToken, const std::optional<std::string>& id,
                 std::stop_token token = {}, std::chrono::milliseconds timeout = kDefaultHandshakeTimeout,
                 const std::optional<Corvane::Metadata>& metadata = std::nullopt);
  /// Ends a handshaked connection: running calls are cancelled, waiting requests woken (calls
  /// throw NotConnectedException), open channels ended as Disposed with their readers and
  /// writers woken, OnClose raised once. Does nothing when not handshaked.
  void Close(const std::string& message);
  bool Ping(std::chrono::milliseconds timeout = kDefaultPingTimeout) override;
  bool Ping(const std::string& targetId, std::chrono::milliseconds timeout = kDefaultPingTimeout) override;
  void ResetID(const std::string& id, std::chrono::milliseconds timeout = kDefaultResetIdTimeout) override;
  /// This actor for its own ID, else OnFindRpcActor's answer when that has handshaked. False
  /// when there is none.
  bool TryFindRpcActor(const std::optional<std::string>& targetId, std::shared_ptr<RpcActor>& actor);
  /// Service: asks OnRouting whether `package` (its router header read) may be relayed as a
  /// `routeType`; false without a handler or when it throws. The handler's Message is copied
  /// into `package` unless it threw. Calls the handler on this thread, with no lock held.
  bool TryRoute(const RouteType& routeType, WaitRouterPackage& package);
  /// The same without copying the Message.
  bool TryRoute(const RouteType& routeType, RouterPackage& package);

  // ---- invoke ----

  /// One call (see ActorInvoker for its outcomes). A call with a target ID goes through the
  /// service to that client; on a service end it goes straight to that client's connection
  /// (ClientNotFindException when there is none).
  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;

  // ---- channels (see ActorChannels for the failures of creation) ----

  bool ChannelExisted(int32_t id) const override;
  std::shared_ptr<Channel> CreateChannel() override;
  std::shared_ptr<Channel> CreateChannel(int32_t id) override;
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId) override;
  std::shared_ptr<Channel> CreateChannel(const std::string& targetId, int32_t id) override;
  bool TrySubscribeChannel(int32_t id, std::shared_ptr<Channel>& channel) override;

  /// Limits what this actor dispatches of the engine's own numbers to `allowed` (see
  /// RpcDispatcher::RestrictEngineProtocols). Call it before the first message.
  void RestrictEngineProtocols(std::vector<int16_t> allowed);
  /// The waits of this connection's requests. A protocol served outside the engine (the remote
  /// cache) registers its requests here, so that they take the connection's signs and its closes
  /// wake them.
  ReplyWaits& Waits() { return m_waits; }
  /// True while a request waits for its reply or a call of the peer is queued or running.
  bool HasCallsInProgress() const;
  // ---- files (see ActorFilePush and ActorFilePull) ----

  Result PushFile(std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PushFileAsync(std::shared_ptr<FileOperator> fileOperator) override;
  Result PullFile(std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PullFileAsync(std::shared_ptr<FileOperator> fileOperator) override;
  /// On a service: the transfer on the connection with `targetId` (Error "没有找到ID为{0}的客户端。"
  /// without one). On a client: relayed by the service to that client; a blank ID is the peer.
  Result PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PushFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Result PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) override;
  Task<Result> PullFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) override;
  /// How long a pull this end granted waits for its begin request (60 s); for later grants.
  void SetPullGrantRetention(std::chrono::milliseconds retention) { m_filePull.SetGrantRetention(retention); }

  // ---- small files (see ActorSmallFiles) ----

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

  // ---- streams (see ActorStreams) ----

  Result SendStream(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                    std::optional<Corvane::Metadata> metadata = std::nullopt) override;
  Task<Result> SendStreamAsync(std::shared_ptr<Stream> stream, std::shared_ptr<StreamOperator> streamOperator,
                               std::optional<Corvane::Metadata> metadata = std::nullopt) override;

  void Dispose() override { DisposableObject::Dispose(); }
  bool IsDisposing() const { return m_disposing.load(std::memory_order_acquire); }
  /// Counts the closes, so that work begun for one connection of a reused actor does not answer
  /// on the next.
  uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

 protected:
  /// Clears the callbacks (OnClose is not raised), closes, wakes every waiter even when not
  /// handshaked, then releases the waits. Only the first call acts.
  void Dispose(bool disposing) override;

 private:
  void EndActivity();
  static void InterruptReceiveInPlace(const RpcActorCallbacks& callbacks);
  std::shared_ptr<Channel> CreateChannelTo(const std::string& targetId, std::optional<int32_t> id);
  /// Runs `transfer` with the actor that serves `targetId` (see PushFile(targetId, ...)); without
  /// one, the outcome is stored in `fileOperator` all the same.
  template <class F>
  Result WithTarget(const std::string& targetId, const std::shared_ptr<FileOperator>& fileOperator,
                    F transfer);

  const bool m_isService;
  mutable std::mutex m_mutex;  // guards the fields up to m_fileController
  std::optional<std::string> m_id;
  std::string m_rootPath;
  std::shared_ptr<ILog> m_logger;
  std::shared_ptr<const Corvane::SerializationSelector> m_serializationSelector;
  std::shared_ptr<Corvane::RpcStore> m_rpcStore;
  std::weak_ptr<ICaller> m_caller;
  CanInvokePredicate m_tryCanInvoke;
  std::shared_ptr<const RpcActorCallbacks> m_callbacks;
  std::shared_ptr<IFileResourceController> m_fileController;
  std::atomic<bool> m_isHandshaked{false};
  std::atomic<int32_t> m_maxSmallFileLength{kDefaultMaxSmallFileLength};
  std::atomic<bool> m_disposing{false};
  std::atomic<uint64_t> m_generation{0};

  // The collaborators, by topic.
  ReplyWaits m_waits;
  ActorRouting m_routing{*this};
  RpcDispatcher m_dispatcher{*this, m_routing};
  ActorHandshake m_handshake{*this, m_waits};
  ActorPing m_ping{*this, m_waits};
  ActorInvoker m_invoker{*this, m_waits};
  ActorExecutor m_executor{*this};
  ActorChannels m_channels{*this, m_waits};
  ActorSmallFiles m_smallFiles{*this, m_waits};
  ActorFilePush m_filePush{*this, m_waits};
  ActorFilePull m_filePull{*this, m_waits};
  ActorStreams m_streams{*this, m_waits};
};

}  // namespace Corvane
