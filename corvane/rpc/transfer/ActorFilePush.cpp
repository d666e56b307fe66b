#include <corvane/rpc/transfer/ActorFilePush.h>

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <corvane/core/Exceptions.h>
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
#include <corvane/rpc/transfer/PushAckTable.h>
#include <corvane/rpc/transfer/TransferPeer.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;
using S = CorvaneStatus;

constexpr const char* kAckTimeoutText = "等待最后状态确认超时。";

// An answer that refuses a push carries nothing after its status that a pusher must read, so a
// peer that answers with the request's own record is still understood.
std::shared_ptr<WaitTransferPackage> ReadPushReply(std::span<const uint8_t> payload) {
  try {
    return std::make_shared<WaitTransferPackage>(ReadRecord<WaitTransferPackage>(payload));
  } catch (const ProtocolException&) {
    WaitPushFileAckPackage plain = ReadRecord<WaitPushFileAckPackage>(payload);
    if (plain.Status() == ToValue(S::Success)) throw;
    auto reply = std::make_shared<WaitTransferPackage>();
    reply->SetRoute(plain.Route());
    reply->SetSourceId(plain.SourceId());
    reply->SetTargetId(plain.TargetId());
    reply->SetMessage(plain.Message());
    reply->SetSign(plain.Sign());
    reply->SetStatus(plain.Status());
    return reply;
  }
}

Result RefusedPush(const WaitTransferPackage& reply, const std::optional<std::string>& targetId) {
  const S status = ToStatus(reply.Status());
  switch (status) {
    case S::ClientNotFind:
      return Result::FromError(TransferStatusText(status, {targetId.value_or(std::string())}));
    case S::LoadStreamFail:
      return Result::FromError(TransferStatusText(status, {reply.Path(), reply.Message()}));
    case S::DirectoryNotExists:
      return Result::FromError(TransferStatusText(status, {reply.Path()}));
    default:
      return Result::FromError(TransferStatusText(status, {reply.Message()}));
  }
}

}  // namespace

/// One push that the peer asked this end to take, from its request to its verdict.
struct ActorFilePush::Reception {
  std::shared_ptr<WaitFileInfoPackage> Request;
  uint64_t Generation = 0;
  std::shared_ptr<FileOperator> Operator = std::make_shared<FileOperator>();
  std::shared_ptr<FileOperationEventArgs> Args;
  WaitTransferPackage Reply;
  int32_t Code = NewTransferCode();
  std::string FullPath;
  std::unique_ptr<CorvaneRpcFileStream> File;
  ChannelScope Channel;
};

ActorFilePush::ActorFilePush(RpcActor& actor, ReplyWaits& waits)
    : m_actor(actor), m_waits(waits), m_acks(std::make_shared<PushAckTable>()) {}

ActorFilePush::~ActorFilePush() = default;

void ActorFilePush::Register(RpcDispatcher& dispatcher) {
  dispatcher.Handle(U::P_502_PushFile_Request, [this](const MessageBody& message) { OnRequest(message); },
                    {RoutingRule::Kind::Checked, RouteType::PushFile().Value(),
                     [this](const MessageBody& request, S status, std::optional<std::string> reason) {
                       AnswerUnrouted(request, ToValue(status), std::move(reason));
                     }});
  dispatcher.Handle(U::P_1502_PushFile_Response, [this](const MessageBody& message) { OnResponse(message); },
                    {RoutingRule::Kind::Unchecked});
  dispatcher.Handle(U::P_509_PushFileAck_Request, [this](const MessageBody& message) { OnAck(message); },
                    {RoutingRule::Kind::Unchecked});
}

void ActorFilePush::EndAll() {
  m_acks->WakeAll();
}

// ---- the pushing end ----

Result ActorFilePush::Push(const std::optional<std::string>& targetId,
                           const std::shared_ptr<FileOperator>& fileOperator) {
  return RunFileTransfer(fileOperator, [&](FileOperator& op) { return PushSteps(targetId, op); });
}

Result ActorFilePush::PushSteps(const std::optional<std::string>& targetId, FileOperator& fileOperator) {
  const uint64_t generation = m_actor.Generation();
  std::shared_ptr<IFileResourceController> controller = RequireFileController(m_actor);
  const std::string fullPath =
      controller->GetFullPath(m_actor.RootPath(), fileOperator.ResourcePath().value_or(std::string()));
  if (!IsRegularFile(fullPath)) return Result::FromError(TransferStatusText(S::FileNotExists, {fullPath}));
  // The file is fixed here: whatever path the peer's answer names, this is the one that goes.
  CorvaneRpcFileInfo info;
  std::optional<SourceFile> file;
  try {
    controller->GetFileInfo(fullPath, HasFlag(fileOperator.Flags(), TransferFlags::MD5Verify), info);
    file.emplace(fullPath);
  } catch (...) {
    return Result::FromError(CurrentFailure());
  }

  auto request = std::make_shared<WaitFileInfoPackage>();
  request->SetRoute(targetId.has_value());
  request->SetSourceId(m_actor.ID());
  request->SetTargetId(targetId);
  request->SetFileInfo(info);
  request->SetMetadata(fileOperator.Metadata());
  request->SetResourcePath(fullPath);
  request->SetSavePath(fileOperator.SavePath());
  request->SetFlags(fileOperator.Flags());
  ReplyWaits::Pending pending = m_waits.Expect(request, {.ResponseProtocol = U::P_1502_PushFile_Response,
                                                         .Routed = targetId.has_value(),
                                                         .TargetId = targetId});
  const std::stop_token token = fileOperator.Token();
  pending.SetCancellationToken(token);
  SendRecord(m_actor, U::P_502_PushFile_Request, *request);
  switch (pending.Wait(fileOperator.Timeout())) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      return Result::Overtime();
    case WaitDataStatus::Canceled:
      // A stop, or the connection closed before the answer.
      return Result::Canceled();
    default:
      return Result(ResultCode::Error);
  }
  std::shared_ptr<WaitTransferPackage> reply = pending.Reply<WaitTransferPackage>();
  if (reply->Status() != ToValue(S::Success)) return RefusedPush(*reply, targetId);

  const TransferPeer peer = TransferPeer::To(targetId);
  std::shared_ptr<Channel> subscribed;
  if (!m_actor.TrySubscribeChannel(reply->ChannelID(), subscribed))
    return Result::FromError(TransferStatusText(S::SetChannelFail));
  ChannelScope channel(std::move(subscribed));
  if (!peer.Owns(*channel)) return Result::FromError(TransferStatusText(S::SetChannelFail));
  const int64_t position = reply->Position();
  if (position < 0 || position > file->Length())
    return FailAfterLoop(*channel, Result::FromError(kResumePositionText));

  fileOperator.SetLength(file->Length());
  fileOperator.SetFileCompletedLength(position);
  int64_t offset = position;
  ChannelLoopEnd end = SendOverChannel(
      *channel, fileOperator,
      [&](std::span<uint8_t> buffer) {
        size_t count = file->ReadAt(offset, buffer);
        offset += static_cast<int64_t>(count);
        return count;
      },
      kLocalCancelText);
  file.reset();
  if (end.How == ChannelLoopEnd::Kind::Failed)
    return Result::FromError(TransferStatusText(S::LoadStreamFail, {reply->Path(), end.Failure}));
  if (!end.Finished()) return end.Result;

  PushAckTable::Ack ack;
  auto closed = [this, generation] { return m_actor.Generation() != generation; };
  switch (m_acks->Take(reply->EventHashCode(), peer, fileOperator.Timeout(), token, closed, ack)) {
    case PushAckTable::End::Received:
      if (ack.Status == ToValue(S::Success)) return Result::Success();
      return Result::FromError(ack.Message.value_or(std::string()));
    case PushAckTable::End::Stopped:
      return Result::Canceled();
    case PushAckTable::End::Closed:
      return Result::FromError(TransferStatusText(S::NotConnected));
    case PushAckTable::End::Timeout:
      break;
  }
  return Result::FromOvertime(kAckTimeoutText);
}

void ActorFilePush::OnResponse(const MessageBody& message) {
  std::shared_ptr<WaitTransferPackage> reply = ReadPushReply(message.Payload());
  const RouterPackage& header = *reply;
  m_waits.Deliver(message.Protocol(), reply, &header);
}

void ActorFilePush::OnAck(const MessageBody& message) {
  WaitPushFileAckPackage ack = ReadRecord<WaitPushFileAckPackage>(message.Payload());
  // The code travels in the low half of the sign.
  m_acks->Keep(static_cast<int32_t>(ack.Sign()), TransferPeer::From(ack), {ack.Status(), ack.Message()});
}

// ---- the receiving end ----

void ActorFilePush::AnswerUnrouted(const MessageBody& request, uint8_t status,
                                   std::optional<std::string> reason) {
  WaitFileInfoPackage asked = ReadRecord<WaitFileInfoPackage>(request.Payload());
  WaitTransferPackage answer;
  AddressBack(asked, answer);
  answer.SetStatus(status);
  answer.SetMessage(std::move(reason));
  answer.SetPath(asked.ResourcePath());
  SendRecord(m_actor, U::P_1502_PushFile_Response, answer);
}

void ActorFilePush::OnRequest(const MessageBody& message) {
  auto reception = std::make_shared<Reception>();
  reception->Request =
      std::make_shared<WaitFileInfoPackage>(ReadRecord<WaitFileInfoPackage>(message.Payload()));
  reception->Generation = m_actor.Generation();
  WorkerPool::Default().Post([self = m_actor.shared_from_this(), this, reception] { Receive(*reception); });
}

void ActorFilePush::Receive(Reception& r) {
  // The connection that owns the actor receives the events; a peer that leaves meanwhile must not
  // take it, and with it the finished event, away.
  const std::shared_ptr<ICaller> owner = m_actor.Caller();
  const WaitFileInfoPackage& request = *r.Request;
  FileOperator& op = *r.Operator;
  op.SetResourcePath(request.ResourcePath());
  op.SetSavePath(request.SavePath());
  op.SetFlags(request.Flags());
  op.SetMetadata(request.Metadata());
  std::optional<RemoteFileInfo> described;
  if (const auto& info = request.FileInfo()) described = static_cast<const RemoteFileInfo&>(*info);
  r.Args = std::make_shared<FileOperationEventArgs>(TransferType::Push, r.Operator, std::move(described));
  AddressBack(request, r.Reply);
  r.Reply.SetPath(request.ResourcePath());
  r.Reply.SetEventHashCode(r.Code);

  // Each step either leaves the reception ready for data or sets the answer that ends it.
  Result result;
  bool ready = false;
  try {
    ready = Admit(r, result);
    if (ready) Prepare(r);
  } catch (...) {
    // Admitted, but the file or the channel could not be opened: nothing is ready for data.
    ready = false;
    result = Result::FromError(CurrentFailure());
    r.Reply.SetStatus(ToValue(S::Exception));
    r.Reply.SetMessage(result.Message());
  }
  if (!ready) {
    // The pusher may count on this end's handler having heard the end once the answer is in.
    r.File.reset();
    r.Channel.Reset(nullptr);
    EndReception(r, result);
    SendUnlessClosed(m_actor, r.Generation, U::P_1502_PushFile_Response, r.Reply);
    return;
  }
  r.Reply.SetStatus(ToValue(S::Success));
  r.Reply.SetChannelID(r.Channel->ID());
  r.Reply.SetPosition(r.File->FileInfo().Position);
  if (!SendUnlessClosed(m_actor, r.Generation, U::P_1502_PushFile_Response, r.Reply)) {
    // Nobody will send data: end here, and the peer, gone or not, gets no verdict.
    result = FailAfterLoop(*r.Channel, Result::FromError(TransferStatusText(S::NotConnected)));
    r.File.reset();
    r.Channel.Reset(nullptr);
    EndReception(r, result);
    return;
  }

  result = ReceiveData(r);
  r.File.reset();
  const bool completed = r.Channel->Status() == ChannelStatus::Completed;
  r.Channel.Reset(nullptr);
  EndReception(r, result);
  WaitPushFileAckPackage verdict;
  AddressBack(request, verdict);
  verdict.SetSign(r.Code);
  verdict.SetMessage(result.Message());
  verdict.SetStatus(ToValue(completed && IsSuccess(result) ? S::Success : S::Exception));
  SendUnlessClosed(m_actor, r.Generation, U::P_509_PushFileAck_Request, verdict);
}

void ActorFilePush::EndReception(Reception& r, const Result& result) {
  r.Operator->SetResult(result);
  FileTransferStatusEventArgs done(result, *r.Args);
  RaiseFileTransfered(m_actor, done);
}

bool ActorFilePush::Admit(Reception& r, Result& result) {
  FileOperationEventArgs& args = *r.Args;
  RaiseFileTransfering(m_actor, args);
  // The answer names the file as the handler left it.
  r.Reply.SetPath(args.ResourcePath());
  std::shared_ptr<IFileResourceController> controller = RequireFileController(m_actor);
  PeerPath path = PeerPath::Resolve(*controller, m_actor.RootPath(), r.Request->SavePath(), args.SavePath());
  if (!args.IsPermitOperation || !path.Allowed) {
    std::optional<std::string> reason =
        !args.IsPermitOperation ? EventText(args.Message) : kPathOutsideRootText;
    result = Result::FromFail(TransferStatusText(S::RemoteRefuse, {reason}));
    r.Reply.SetStatus(ToValue(S::RemoteRefuse));
    r.Reply.SetMessage(std::move(reason));
    return false;
  }
  if (!r.Request->FileInfo()) throw CorvaneException(TransferStatusText(S::ArgumentNull, {"FileInfo"}));
  if (path.FullPath.empty()) throw CorvaneException(TransferStatusText(S::ArgumentNull, {"SavePath"}));
  std::filesystem::path directory = std::filesystem::path(path.FullPath).parent_path();
  std::error_code ignored;
  if (!std::filesystem::is_directory(directory, ignored)) {
    result =
        Result::FromFail(TransferStatusText(S::DirectoryNotExists, {std::string_view(directory.native())}));
    r.Reply.SetStatus(ToValue(S::DirectoryNotExists));
    r.Reply.SetMessage(EventText(args.Message));
    r.Reply.SetPath(directory.string());
    return false;
  }
  r.FullPath = path.FullPath;
  return true;
}

void ActorFilePush::Prepare(Reception& r) {
  std::shared_ptr<IFileResourceController> controller = RequireFileController(m_actor);
  const TransferFlags flags = r.Args->Flags();
  // Admit refused a request without one.
  CorvaneRpcFileInfo info = *r.Request->FileInfo();  // NOLINT(bugprone-unchecked-optional-access)
  // Only this end's resume record may choose where the data starts.
  info.Position = 0;
  controller->TryReadTempInfo(r.FullPath, flags, info);
  r.File = CorvaneRpcFileStream::Create(r.FullPath, info, HasFlag(flags, TransferFlags::BreakpointResume));
  const WaitFileInfoPackage& request = *r.Request;
  r.Channel.Reset(request.Route() ? m_actor.CreateChannel(request.SourceId().value_or(std::string()))
                                  : m_actor.CreateChannel());
  r.Operator->SetLength(info.Length);
  r.Operator->SetFileCompletedLength(info.Position);
}

Result ActorFilePush::ReceiveData(Reception& r) {
  CorvaneRpcFileStream& file = *r.File;
  ChannelLoopEnd end = ReceiveOverChannel(*r.Channel, *r.Operator,
                                          [&file](std::span<const uint8_t> chunk) { file.Write(chunk); });
  if (!end.Finished()) return end.Result;
  try {
    file.FinishStream();
    return Result::Success();
  } catch (...) {
    return FailAfterLoop(*r.Channel, Result::FromError(CurrentFailure()));
  }
}

}  // namespace Corvane
