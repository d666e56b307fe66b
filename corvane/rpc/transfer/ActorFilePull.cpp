#include <corvane/rpc/transfer/ActorFilePull.h>

#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/TimerService.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/rpc/transfer/ChannelTransfer.h>
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/FileTransferEvents.h>
#include <corvane/rpc/transfer/IFileResourceController.h>
#include <corvane/rpc/transfer/LocalFiles.h>
#include <corvane/rpc/transfer/PeerPath.h>
#include <corvane/rpc/transfer/TransferPeer.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;
using S = CorvaneStatus;

void RaiseEnded(RpcActor& actor, const Result& result, const FileOperationEventArgs& args) {
  if (const auto& op = args.FileOperator()) op->SetResult(result);
  FileTransferStatusEventArgs done(result, args);
  RaiseFileTransfered(actor, done);
}

}  // namespace

/// The pulls this end granted, each to one end, until its begin request comes or it expires.
class ActorFilePull::Grants : public std::enable_shared_from_this<Grants> {
 public:
  struct Grant {
    std::shared_ptr<FileOperationEventArgs> Args;
    TransferPeer Peer;
    std::string FullPath;
    TimerService::Id Expiry = 0;
  };

  std::chrono::milliseconds Retention() const { return std::chrono::milliseconds(m_retentionMs.load()); }
  void SetRetention(std::chrono::milliseconds retention) { m_retentionMs.store(retention.count()); }

  /// Keeps `grant` under a new code, which it returns; the expiry raises Overtime on `actor`.
  int32_t Add(Grant grant, const std::weak_ptr<RpcActor>& actor) {
    std::lock_guard lock(m_mutex);
    int32_t code = NewTransferCode();
    while (m_grants.contains(code)) code = NewTransferCode();
    grant.Expiry = TimerService::Default().Schedule(Retention(), [weak = weak_from_this(), actor, code] {
      auto self = weak.lock();
      auto owner = actor.lock();
      if (!self || !owner) return;
      std::optional<Grant> expired = self->Take(code, std::nullopt);
      if (expired) RaiseEnded(*owner, Result::Overtime(), *expired->Args);
    });
    m_grants.emplace(code, std::move(grant));
    return code;
  }

  /// Takes the grant `code` when `from` is its end (any end when none).
  std::optional<Grant> Take(int32_t code, const std::optional<TransferPeer>& from) {
    std::lock_guard lock(m_mutex);
    auto entry = m_grants.find(code);
    if (entry == m_grants.end() || (from && entry->second.Peer != *from)) return std::nullopt;
    Grant grant = std::move(entry->second);
    m_grants.erase(entry);
    TimerService::Default().Cancel(grant.Expiry);
    return grant;
  }

  ~Grants() {
    for (auto& [code, grant] : m_grants) TimerService::Default().Cancel(grant.Expiry);
  }

 private:
  std::atomic<int64_t> m_retentionMs{kDefaultGrantRetention.count()};
  std::mutex m_mutex;  // guards m_grants
  std::map<int32_t, Grant> m_grants;
};

/// A request of the peer on its way to the worker pool.
struct ActorFilePull::Request {
  std::shared_ptr<WaitFileInfoPackage> Asked;
  std::shared_ptr<WaitTransferPackage> Begin;
  uint64_t Generation = 0;
};

ActorFilePull::ActorFilePull(RpcActor& actor, ReplyWaits& waits)
    : m_actor(actor), m_waits(waits), m_grants(std::make_shared<Grants>()) {}

ActorFilePull::~ActorFilePull() = default;

void ActorFilePull::SetGrantRetention(std::chrono::milliseconds retention) {
  m_grants->SetRetention(retention);
}

void ActorFilePull::Register(RpcDispatcher& dispatcher) {
  dispatcher.Handle(U::P_500_PullFile_Request, [this](const MessageBody& message) { OnRequest(message); },
                    {RoutingRule::Kind::Checked, RouteType::PullFile().Value(),
                     [this](const MessageBody& request, S status, std::optional<std::string> reason) {
                       WaitFileInfoPackage answer = ReadRecord<WaitFileInfoPackage>(request.Payload());
                       answer.SetStatus(ToValue(status));
                       answer.SetMessage(std::move(reason));
                       answer.SetMetadata(std::nullopt);
                       answer.SetFileInfo(std::nullopt);
                       answer.SwitchId();
                       SendRecord(m_actor, U::P_1500_PullFile_Response, answer);
                     }});
  RoutingRule begin{RoutingRule::Kind::Unchecked};
  begin.Answer = [this](const MessageBody& request, S status, std::optional<std::string> reason) {
    WaitTransferPackage answer = ReadRecord<WaitTransferPackage>(request.Payload());
    answer.SetStatus(ToValue(status));
    answer.SetMessage(std::move(reason));
    answer.SwitchId();
    SendRecord(m_actor, U::P_1501_BeginPullFile_Response, answer);
  };
  dispatcher.Handle(
      U::P_501_BeginPullFile_Request, [this](const MessageBody& message) { OnBegin(message); },
      std::move(begin));
  auto response = [this](const MessageBody& message) { OnResponse(message); };
  dispatcher.Handle(U::P_1500_PullFile_Response, response, {RoutingRule::Kind::Unchecked});
  dispatcher.Handle(U::P_1501_BeginPullFile_Response, response, {RoutingRule::Kind::Unchecked});
}

// ---- the pulling end ----

Result ActorFilePull::Pull(const std::optional<std::string>& targetId,
                           const std::shared_ptr<FileOperator>& fileOperator) {
  return RunFileTransfer(fileOperator, [&](FileOperator& op) { return PullSteps(targetId, op); });
}

Result ActorFilePull::PullSteps(const std::optional<std::string>& targetId, FileOperator& fileOperator) {
  std::shared_ptr<IFileResourceController> controller = RequireFileController(m_actor);
  const bool routed = targetId.has_value();
  const std::string savePath =
      controller->GetFullPath(m_actor.RootPath(), fileOperator.SavePath().value_or(std::string()));
  auto request = std::make_shared<WaitFileInfoPackage>();
  request->SetRoute(routed);
  request->SetSourceId(m_actor.ID());
  request->SetTargetId(targetId);
  request->SetMetadata(fileOperator.Metadata());
  request->SetSavePath(savePath);
  request->SetFlags(fileOperator.Flags());
  request->SetResourcePath(fileOperator.ResourcePath());
  const std::stop_token token = fileOperator.Token();
  std::shared_ptr<WaitFileInfoPackage> described;
  {
    ReplyWaits::Pending pending = m_waits.Expect(
        request, {.ResponseProtocol = U::P_1500_PullFile_Response, .Routed = routed, .TargetId = targetId});
    pending.SetCancellationToken(token);
    SendRecord(m_actor, U::P_500_PullFile_Request, *request);
    WaitDataStatus waited = pending.Wait(fileOperator.Timeout());
    if (waited != WaitDataStatus::SetRunning) return UnansweredResult(waited, token);
    described = pending.Reply<WaitFileInfoPackage>();
  }
  const S status = ToStatus(described->Status());
  if (status == S::FileNotExists)
    return Result::FromError(TransferStatusText(status, {described->ResourcePath()}));
  if (status != S::Success) return Result::FromFail(TransferStatusText(status, {described->Message()}));
  const auto& describedInfo = described->FileInfo();
  if (!describedInfo) return Result::FromError(TransferStatusText(S::ArgumentNull, {"FileInfo"}));

  fileOperator.SetSavePath(savePath);
  CorvaneRpcFileInfo info = *describedInfo;
  std::unique_ptr<CorvaneRpcFileStream> file;
  try {
    if (info.Length < 0) throw ArgumentOutOfRangeException("Length");
    // Only this end's resume record may choose where the data starts.
    info.Position = 0;
    controller->TryReadTempInfo(savePath, fileOperator.Flags(), info);
    file = CorvaneRpcFileStream::Create(savePath, info,
                                        HasFlag(fileOperator.Flags(), TransferFlags::BreakpointResume));
  } catch (...) {
    return Result::FromError(CurrentFailure());
  }
  ChannelScope channel(routed ? m_actor.CreateChannel(*targetId) : m_actor.CreateChannel());

  auto begin = std::make_shared<WaitTransferPackage>();
  begin->SetRoute(routed);
  begin->SetSourceId(m_actor.ID());
  begin->SetTargetId(targetId);
  begin->SetEventHashCode(described->EventHashCode());
  begin->SetPath(info.FullName);
  begin->SetPosition(info.Position);
  begin->SetChannelID(channel->ID());
  std::shared_ptr<WaitTransferPackage> started;
  {
    ReplyWaits::Pending pending = m_waits.Expect(
        begin,
        {.ResponseProtocol = U::P_1501_BeginPullFile_Response, .Routed = routed, .TargetId = targetId});
    pending.SetCancellationToken(token);
    SendRecord(m_actor, U::P_501_BeginPullFile_Request, *begin);
    WaitDataStatus waited = pending.Wait(fileOperator.Timeout());
    if (waited != WaitDataStatus::SetRunning) {
      Result result = waited == WaitDataStatus::Overtime ? Result::Overtime()
                      : token.stop_requested()           ? Result::Canceled()
                                                         : Result(ResultCode::Error);
      return FailAfterLoop(*channel, std::move(result));
    }
    started = pending.Reply<WaitTransferPackage>();
  }
  const S began = ToStatus(started->Status());
  if (began == S::LoadStreamFail) {
    return FailAfterLoop(*channel,
                         Result::FromFail(TransferStatusText(began, {info.FullName, started->Message()})));
  }
  if (began != S::Success)
    return FailAfterLoop(*channel, Result::FromError(TransferStatusText(began, {started->Message()})));

  fileOperator.SetLength(info.Length);
  fileOperator.SetFileCompletedLength(info.Position);
  ChannelLoopEnd end = ReceiveOverChannel(*channel, fileOperator,
                                          [&file](std::span<const uint8_t> chunk) { file->Write(chunk); });
  if (!end.Finished()) return end.Result;
  try {
    file->FinishStream();
    return Result::Success();
  } catch (...) {
    return FailAfterLoop(*channel, Result::FromError(CurrentFailure()));
  }
}

void ActorFilePull::OnResponse(const MessageBody& message) {
  std::shared_ptr<WaitRouterPackage> reply;
  if (message.Protocol() == U::P_1500_PullFile_Response) {
    reply = std::make_shared<WaitFileInfoPackage>(ReadRecord<WaitFileInfoPackage>(message.Payload()));
  } else {
    reply = std::make_shared<WaitTransferPackage>(ReadRecord<WaitTransferPackage>(message.Payload()));
  }
  const RouterPackage& header = *reply;
  m_waits.Deliver(message.Protocol(), reply, &header);
}

// ---- the owning end ----

void ActorFilePull::OnRequest(const MessageBody& message) {
  Request request{std::make_shared<WaitFileInfoPackage>(ReadRecord<WaitFileInfoPackage>(message.Payload())),
                  nullptr, m_actor.Generation()};
  WorkerPool::Default().Post(
      [self = m_actor.shared_from_this(), this, request = std::move(request)] { Serve(request); });
}

void ActorFilePull::OnBegin(const MessageBody& message) {
  Request request{nullptr,
                  std::make_shared<WaitTransferPackage>(ReadRecord<WaitTransferPackage>(message.Payload())),
                  m_actor.Generation()};
  WorkerPool::Default().Post(
      [self = m_actor.shared_from_this(), this, request = std::move(request)] { Begin(request); });
}

void ActorFilePull::Serve(const Request& request) {
  WaitFileInfoPackage answer = *request.Asked;
  answer.SetMetadata(std::nullopt);
  answer.SetFileInfo(std::nullopt);
  try {
    auto op = std::make_shared<FileOperator>();
    op->SetFlags(answer.Flags());
    op->SetResourcePath(answer.ResourcePath());
    op->SetSavePath(answer.SavePath());
    op->SetMetadata(request.Asked->Metadata());
    auto args = std::make_shared<FileOperationEventArgs>(TransferType::Pull, op, std::nullopt);
    RaiseFileTransfering(m_actor, *args);
    std::shared_ptr<IFileResourceController> controller = RequireFileController(m_actor);
    PeerPath path =
        PeerPath::Resolve(*controller, m_actor.RootPath(), answer.ResourcePath(), args->ResourcePath());
    args->SetResourcePath(path.FullPath);
    if (!args->IsPermitOperation || !path.Allowed) {
      answer.SetStatus(ToValue(S::RemoteRefuse));
      answer.SetMessage(!args->IsPermitOperation ? EventText(args->Message) : kPathOutsideRootText);
    } else if (!IsRegularFile(path.FullPath)) {
      answer.SetStatus(ToValue(S::FileNotExists));
    } else {
      CorvaneRpcFileInfo info;
      controller->GetFileInfo(path.FullPath, HasFlag(answer.Flags(), TransferFlags::MD5Verify), info);
      answer.SetFileInfo(info);
      answer.SetStatus(ToValue(S::Success));
      answer.SetEventHashCode(
          m_grants->Add({args, TransferPeer::From(*request.Asked), path.FullPath}, m_actor.weak_from_this()));
    }
  } catch (...) {
    answer.SetFileInfo(std::nullopt);
    answer.SetStatus(ToValue(S::Exception));
    answer.SetMessage(CurrentFailure());
  }
  answer.SwitchId();
  SendUnlessClosed(m_actor, request.Generation, U::P_1500_PullFile_Response, answer);
}

void ActorFilePull::Begin(const Request& request) {
  // As for a push: the owning connection stays until its finished event has been raised.
  const std::shared_ptr<ICaller> owner = m_actor.Caller();
  WaitTransferPackage answer = *request.Begin;
  answer.SwitchId();
  std::optional<Grants::Grant> grant =
      m_grants->Take(request.Begin->EventHashCode(), TransferPeer::From(*request.Begin));
  if (!grant) {
    answer.SetStatus(ToValue(S::GetEventArgsFail));
    SendUnlessClosed(m_actor, request.Generation, U::P_1501_BeginPullFile_Response, answer);
    FileTransferStatusEventArgs done(TransferType::Pull,
                                     Result::FromOvertime(TransferStatusText(S::GetEventArgsFail)),
                                     std::nullopt, nullptr);
    RaiseFileTransfered(m_actor, done);
    return;
  }
  const FileOperationEventArgs& args = *grant->Args;
  FileOperator& op = *args.FileOperator();
  bool answered = false;
  Result result;
  ChannelScope channel;
  try {
    // The granted file, whatever the begin request names.
    SourceFile file(grant->FullPath);
    std::shared_ptr<Channel> subscribed;
    if (!m_actor.TrySubscribeChannel(answer.ChannelID(), subscribed) || !grant->Peer.Owns(*subscribed)) {
      if (subscribed) subscribed->Dispose();
      answer.SetStatus(ToValue(S::SetChannelFail));
      SendUnlessClosed(m_actor, request.Generation, U::P_1501_BeginPullFile_Response, answer);
      RaiseEnded(m_actor, Result::FromError(TransferStatusText(S::SetChannelFail)), args);
      return;
    }
    channel.Reset(std::move(subscribed));
    const int64_t position = answer.Position();
    if (position < 0 || position > file.Length())
      throw ArgumentOutOfRangeException(kResumePositionText, "Position");
    op.SetLength(file.Length());
    answer.SetStatus(ToValue(S::Success));
    answered = true;
    if (!SendUnlessClosed(m_actor, request.Generation, U::P_1501_BeginPullFile_Response, answer)) {
      RaiseEnded(m_actor, FailAfterLoop(*channel, Result::FromError(TransferStatusText(S::NotConnected))),
                 args);
      return;
    }
    op.SetFileCompletedLength(position);
    int64_t offset = position;
    ChannelLoopEnd end = SendOverChannel(
        *channel, op,
        [&](std::span<uint8_t> buffer) {
          size_t count = file.ReadAt(offset, buffer);
          offset += static_cast<int64_t>(count);
          return count;
        },
        kLocalCancelText);
    result = end.How == ChannelLoopEnd::Kind::Failed
                 ? Result::FromError(TransferStatusText(S::LoadStreamFail, {grant->FullPath, end.Failure}))
                 : end.Result;
  } catch (...) {
    std::string message = CurrentFailure();
    // The puller stops at once, also when it no longer waits for this answer.
    if (channel) channel->Cancel(message);
    if (!answered) {
      answer.SetStatus(ToValue(S::Exception));
      answer.SetMessage(message);
      SendUnlessClosed(m_actor, request.Generation, U::P_1501_BeginPullFile_Response, answer);
    }
    result = Result::FromError(TransferStatusText(S::LoadStreamFail, {grant->FullPath, message}));
  }
  channel.Reset(nullptr);
  RaiseEnded(m_actor, result, args);
}

}  // namespace Corvane
