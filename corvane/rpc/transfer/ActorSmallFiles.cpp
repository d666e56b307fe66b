#include <corvane/rpc/transfer/ActorSmallFiles.h>

#include <exception>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/FileTransferEvents.h>
#include <corvane/rpc/transfer/IFileResourceController.h>
#include <corvane/rpc/transfer/LocalFiles.h>
#include <corvane/rpc/transfer/PeerPath.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kNoControllerText = "没有设置文件资源控制器。";

std::string StatusText(CorvaneStatus status, std::initializer_list<FormatArg> args = {}) {
  return StringResStore::GetDescription(status, args);
}

int16_t ResponseTo(int16_t request) {
  return request == U::P_517_PullSmallFile_Request ? U::P_1517_PullSmallFile_Response
                                                   : U::P_1518_PushSmallFile_Response;
}

// The event's text cannot be null; an empty one stands for none.
std::optional<std::string> PeerText(const std::string& message) {
  return message.empty() ? std::nullopt : std::optional(message);
}

}  // namespace

/// A request of the peer on its way to the worker pool.
struct ActorSmallFiles::Request {
  int16_t Protocol = 0;
  std::shared_ptr<WaitSmallFilePackage> Record;
  uint64_t Generation = 0;
};

/// How the answering side ended: the status and text for the peer, the result for its own
/// "OnFileTransfered", and the full path it settled on.
struct ActorSmallFiles::Outcome {
  CorvaneStatus Status = CorvaneStatus::Success;
  std::optional<std::string> Message;
  Result Local = Result::Success();
  std::string FullPath;

  /// Refused (13): the peer hears `reason`, the local event the RemoteRefuse text with it.
  void Refuse(std::optional<std::string> reason) {
    Local = Result::FromError(StatusText(CorvaneStatus::RemoteRefuse, {reason}));
    Status = CorvaneStatus::RemoteRefuse;
    Message = std::move(reason);
  }
  /// The file cannot be served: the peer hears `status` alone, the local event Error `text`.
  void Fail(CorvaneStatus status, std::string text) {
    Local = Result::FromError(std::move(text));
    Status = status;
    Message.reset();
  }
  /// A failure (5): the peer and the local event hear `text`.
  void Throw(std::string text) {
    Local = Result::FromException(text);
    Status = CorvaneStatus::Exception;
    Message = std::move(text);
  }
};

/// What an admitted request goes on with.
struct ActorSmallFiles::Admission {
  std::shared_ptr<IFileResourceController> Controller;
  std::string FullPath;
};

void ActorSmallFiles::Register(RpcDispatcher& dispatcher) {
  auto answer = [this](const MessageBody& request, CorvaneStatus status, std::optional<std::string> reason) {
    AnswerUnrouted(request, status, std::move(reason));
  };
  auto request = [this](const MessageBody& message) { OnRequest(message); };
  auto response = [this](const MessageBody& message) { OnResponse(message); };
  dispatcher.Handle(U::P_517_PullSmallFile_Request, request,
                    {RoutingRule::Kind::Checked, RouteType::PullFile().Value(), answer});
  dispatcher.Handle(U::P_518_PushSmallFile_Request, request,
                    {RoutingRule::Kind::Checked, RouteType::PushFile().Value(), answer});
  dispatcher.Handle(U::P_1517_PullSmallFile_Response, response, {RoutingRule::Kind::Unchecked});
  dispatcher.Handle(U::P_1518_PushSmallFile_Response, response, {RoutingRule::Kind::Unchecked});
}

// ---- the requesting side ----

std::shared_ptr<IFileResourceController> ActorSmallFiles::RequireController() const {
  std::shared_ptr<IFileResourceController> controller = m_actor.FileController();
  if (!controller) throw InvalidOperationException(kNoControllerText);
  return controller;
}

std::shared_ptr<WaitSmallFilePackage> ActorSmallFiles::NewRequest(
    const std::optional<std::string>& targetId, const std::string& path,
    const std::optional<Metadata>& metadata) const {
  auto request = std::make_shared<WaitSmallFilePackage>();
  request->SetRoute(targetId.has_value());
  request->SetSourceId(m_actor.ID());
  request->SetTargetId(targetId);
  request->SetPath(path);
  request->SetMetadata(metadata);
  return request;
}

PullSmallFileResult ActorSmallFiles::Pull(const std::optional<std::string>& targetId, const std::string& path,
                                          const std::optional<Metadata>& metadata,
                                          std::chrono::milliseconds timeout, const std::stop_token& token) {
  if (token.stop_requested()) return PullSmallFileResult(ResultCode::Canceled);
  std::shared_ptr<WaitSmallFilePackage> request = NewRequest(targetId, path, metadata);
  ReplyWaits::Pending pending = m_waits.Expect(request, {.ResponseProtocol = U::P_1517_PullSmallFile_Response,
                                                         .Routed = targetId.has_value(),
                                                         .TargetId = targetId});
  pending.SetCancellationToken(token);
  SendRecord(m_actor, U::P_517_PullSmallFile_Request, *request);
  switch (pending.Wait(timeout)) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      return PullSmallFileResult(ResultCode::Overtime);
    case WaitDataStatus::Canceled:
      if (token.stop_requested()) return PullSmallFileResult(ResultCode::Canceled);
      [[fallthrough]];
    default:
      return PullSmallFileResult(ResultCode::Error, StatusText(CorvaneStatus::UnknownError));
  }
  std::shared_ptr<WaitSmallFilePackage> reply = pending.Reply<WaitSmallFilePackage>();
  switch (ToStatus(reply->Status())) {
    case CorvaneStatus::Success:
      return PullSmallFileResult(reply->TakeData());
    case CorvaneStatus::FileNotExists:
      return PullSmallFileResult(ResultCode::Error,
                                 StatusText(CorvaneStatus::FileNotExists, {reply->Path()}));
    default:
      return PullSmallFileResult(ResultCode::Error,
                                 StatusText(CorvaneStatus::RemoteRefuse, {reply->Message()}));
  }
}

Result ActorSmallFiles::Push(const std::optional<std::string>& targetId, const std::string& savePath,
                             const std::filesystem::path& fileInfo, const std::optional<Metadata>& metadata,
                             std::chrono::milliseconds timeout, const std::stop_token& token) {
  std::filesystem::path local = std::filesystem::absolute(fileInfo);
  if (!IsRegularFile(local))
    return Result::FromError(StatusText(CorvaneStatus::FileNotExists, {std::string_view(local.native())}));
  std::shared_ptr<IFileResourceController> controller = RequireController();
  RemoteFileInfo description;
  controller->GetFileInfo(local, false, description);
  if (description.Length > m_actor.MaxSmallFileLength())
    return Result::FromError(StatusText(CorvaneStatus::FileLengthTooLong));
  std::vector<uint8_t> data(static_cast<size_t>(description.Length));
  int32_t count = controller->ReadAllBytes(local, data);
  if (count <= 0) return Result::FromError(StatusText(CorvaneStatus::LengthErrorWhenRead));
  data.resize(static_cast<size_t>(count));
  if (token.stop_requested()) return Result::Canceled();

  std::shared_ptr<WaitSmallFilePackage> request = NewRequest(targetId, savePath, metadata);
  request->SetFileInfo(std::move(description));
  request->SetData(std::move(data));
  ReplyWaits::Pending pending = m_waits.Expect(request, {.ResponseProtocol = U::P_1518_PushSmallFile_Response,
                                                         .Routed = targetId.has_value(),
                                                         .TargetId = targetId});
  pending.SetCancellationToken(token);
  SendRecord(m_actor, U::P_518_PushSmallFile_Request, *request);
  request->SetData(std::nullopt);
  WaitDataStatus waited = pending.Wait(timeout);
  if (waited != WaitDataStatus::SetRunning) return UnansweredResult(waited, token);
  std::shared_ptr<WaitSmallFilePackage> reply = pending.Reply<WaitSmallFilePackage>();
  switch (ToStatus(reply->Status())) {
    case CorvaneStatus::Success:
      return Result::Success();
    case CorvaneStatus::RemoteRefuse:
      return Result::FromError(StatusText(CorvaneStatus::RemoteRefuse, {reply->Message()}));
    case CorvaneStatus::ClientNotFind:
      return Result::FromError(StatusText(CorvaneStatus::ClientNotFind, {targetId}));
    default:
      return Result::FromException(reply->Message().value_or(std::string()));
  }
}

void ActorSmallFiles::OnResponse(const MessageBody& message) {
  auto reply = std::make_shared<WaitSmallFilePackage>(ReadRecord<WaitSmallFilePackage>(message.Payload()));
  const RouterPackage& header = *reply;
  m_waits.Deliver(message.Protocol(), reply, &header);
}

// ---- the answering side ----

void ActorSmallFiles::AnswerUnrouted(const MessageBody& request, CorvaneStatus status,
                                     std::optional<std::string> reason) {
  WaitSmallFilePackage answer = ReadRecord<WaitSmallFilePackage>(request.Payload());
  answer.SetStatus(ToValue(status));
  answer.SetMessage(std::move(reason));
  // The requester has the file it pushed; the answer does not carry it back.
  answer.SetData(std::nullopt);
  answer.SetFileInfo(std::nullopt);
  answer.SwitchId();
  SendRecord(m_actor, ResponseTo(request.Protocol()), answer);
}

void ActorSmallFiles::OnRequest(const MessageBody& message) {
  Request request{message.Protocol(),
                  std::make_shared<WaitSmallFilePackage>(ReadRecord<WaitSmallFilePackage>(message.Payload())),
                  m_actor.Generation()};
  WorkerPool::Default().Post(
      [self = m_actor.shared_from_this(), this, request = std::move(request)]() mutable { Serve(request); });
}

void ActorSmallFiles::Serve(Request& request) {
  WaitSmallFilePackage& record = *request.Record;
  const bool pull = request.Protocol == U::P_517_PullSmallFile_Request;
  Outcome outcome = pull ? ServePull(record) : ServePush(record);
  record.SetStatus(ToValue(outcome.Status));
  record.SetMessage(outcome.Message);
  Answer(request, record);
  if (pull) {
    FileTransferStatusEventArgs done(TransferType::SmallPull, record.Metadata(), record.FileInfo(),
                                     outcome.Local);
    done.SetResourcePath(outcome.FullPath);
    RaiseFileTransfered(m_actor, done);
  } else {
    FileTransferStatusEventArgs done(TransferType::SmallPush, record.Metadata(), std::nullopt, outcome.Local);
    done.SetSavePath(outcome.FullPath);
    RaiseFileTransfered(m_actor, done);
  }
}

std::optional<ActorSmallFiles::Admission> ActorSmallFiles::Admit(FileOperationEventArgs& args,
                                                                 const std::optional<std::string>& requested,
                                                                 Outcome& outcome) {
  RaiseFileTransfering(m_actor, args);
  std::shared_ptr<IFileResourceController> controller = RequireController();
  std::optional<std::string> chosen = IsPull(args.TransferType()) ? args.ResourcePath() : args.SavePath();
  PeerPath path = PeerPath::Resolve(*controller, m_actor.RootPath(), requested, chosen);
  outcome.FullPath = path.FullPath;
  if (!args.IsPermitOperation) {
    outcome.Refuse(PeerText(args.Message));
    return std::nullopt;
  }
  if (!path.Allowed) {
    outcome.Refuse(kPathOutsideRootText);
    return std::nullopt;
  }
  return Admission{std::move(controller), path.FullPath};
}

ActorSmallFiles::Outcome ActorSmallFiles::ServePush(WaitSmallFilePackage& request) {
  Outcome outcome;
  try {
    FileOperationEventArgs args(TransferType::SmallPush, request.Metadata(), request.FileInfo());
    args.SetSavePath(request.Path());
    std::optional<Admission> admitted = Admit(args, request.Path(), outcome);
    const auto& data = request.Data();
    if (admitted && !data) {
      outcome.Throw(StatusText(CorvaneStatus::ArgumentNull, {"Data"}));
    } else if (admitted) {
      request.SetPath(admitted->FullPath);
      admitted->Controller->WriteAllBytes(admitted->FullPath, *data);
    }
  } catch (...) {
    outcome.Throw(ExceptionMessage(std::current_exception()));
  }
  request.SetData(std::nullopt);
  request.SetFileInfo(std::nullopt);
  return outcome;
}

ActorSmallFiles::Outcome ActorSmallFiles::ServePull(WaitSmallFilePackage& request) {
  Outcome outcome;
  request.SetData(std::nullopt);
  request.SetFileInfo(std::nullopt);
  try {
    FileOperationEventArgs args(TransferType::SmallPull, request.Metadata(), std::nullopt);
    args.SetResourcePath(request.Path());
    std::optional<Admission> admitted = Admit(args, request.Path(), outcome);
    if (!admitted) return outcome;
    const std::string& path = admitted->FullPath;
    request.SetPath(path);
    if (!IsRegularFile(path)) {
      outcome.Fail(CorvaneStatus::FileNotExists, StatusText(CorvaneStatus::FileNotExists, {path}));
      return outcome;
    }
    RemoteFileInfo description;
    admitted->Controller->GetFileInfo(path, false, description);
    if (description.Length > m_actor.MaxSmallFileLength()) {
      outcome.Fail(CorvaneStatus::FileLengthTooLong, StatusText(CorvaneStatus::FileLengthTooLong));
      return outcome;
    }
    // Sized by the file, now that it is known to be small.
    std::vector<uint8_t> data(static_cast<size_t>(description.Length));
    int32_t count = admitted->Controller->ReadAllBytes(path, data);
    if (count <= 0) {
      outcome.Fail(CorvaneStatus::LengthErrorWhenRead, StatusText(CorvaneStatus::LengthErrorWhenRead));
      return outcome;
    }
    data.resize(static_cast<size_t>(count));
    request.SetData(std::move(data));
    request.SetFileInfo(std::move(description));
  } catch (...) {
    request.SetData(std::nullopt);
    request.SetFileInfo(std::nullopt);
    outcome.Throw(ExceptionMessage(std::current_exception()));
  }
  return outcome;
}

void ActorSmallFiles::Answer(const Request& request, WaitSmallFilePackage& reply) {
  // Work begun for an earlier connection of a reused actor does not answer on the current one.
  if (m_actor.Generation() != request.Generation) return;
  try {
    reply.SwitchId();
    SendRecord(m_actor, ResponseTo(request.Protocol), reply);
  } catch (...) {
    if (auto logger = m_actor.Logger()) Exception(*logger, &m_actor, std::current_exception());
  }
}

}  // namespace Corvane
