#include <corvane/rpc/transfer/ActorStreams.h>

#include <exception>
#include <string>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/Stream.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/transfer/ChannelTransfer.h>
#include <corvane/rpc/transfer/FileTransferEvents.h>
#include <corvane/rpc/transfer/FlowOperator.h>
#include <corvane/rpc/transfer/StreamEventArgs.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/rpc/transfer/WaitStream.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kChannelFailedText = "通道设置失败。";
constexpr const char* kNoBucketText = "流容器为空。";
constexpr const char* kNoBucketAnswer = "未设置流容器";
constexpr const char* kFailureAtSocketClient = "在RequestStreamToSocketClient中发生错误。";
constexpr const char* kFailureAtClient = "在RequestStreamToClient中发生错误。";

}  // namespace

/// A stream offer of the peer on its way to the worker pool.
struct ActorStreams::Offer {
  int16_t Protocol = 0;
  std::shared_ptr<WaitStream> Record;
  uint64_t Generation = 0;
};

void ActorStreams::Register(RpcDispatcher& dispatcher) {
  auto request = [this](const MessageBody& message) { OnRequest(message); };
  dispatcher.Handle(U::P_400_SendStreamToSocketClient_Request, request);
  dispatcher.Handle(U::P_401_SendStreamToClient, request);
  dispatcher.Handle(U::P_1400_SendStreamToSocketClient_Response,
                    [this](const MessageBody& message) { OnResponse(message); });
}

// ---- sending ----

Result ActorStreams::Send(const std::shared_ptr<Stream>& stream,
                          const std::shared_ptr<StreamOperator>& streamOperator,
                          const std::optional<Metadata>& metadata) {
  if (!streamOperator)
    return Result::FromError(TransferStatusText(CorvaneStatus::ArgumentNull, {"streamOperator"}));
  if (!stream) {
    return streamOperator->SetResult(
        Result::FromError(TransferStatusText(CorvaneStatus::ArgumentNull, {"stream"})));
  }
  Result result;
  try {
    result = SendSteps(*stream, *streamOperator, metadata);
  } catch (...) {
    // A stream without a length, a connection that is gone: the caller still gets an outcome.
    result = Result::FromError(CurrentFailure());
  }
  return streamOperator->SetResult(std::move(result));
}

Result ActorStreams::SendSteps(Stream& stream, StreamOperator& streamOperator,
                               const std::optional<Metadata>& metadata) {
  std::variant<int32_t, Result> proposed = Propose(stream, streamOperator, metadata);
  if (auto* refused = std::get_if<Result>(&proposed)) return std::move(*refused);
  std::shared_ptr<Channel> channel;
  if (!m_actor.TrySubscribeChannel(std::get<int32_t>(proposed), channel))
    return Result::FromError(kChannelFailedText);
  ChannelScope scope(channel);
  ChunkSource source = [&stream](std::span<uint8_t> buffer) -> size_t {
    const int32_t count = stream.Read(buffer);
    return count > 0 ? static_cast<size_t>(count) : 0;
  };
  return SendOverChannel(*channel, streamOperator, source, std::nullopt).Result;
}

std::variant<int32_t, Result> ActorStreams::Propose(Stream& stream, StreamOperator& streamOperator,
                                                    const std::optional<Metadata>& metadata) {
  auto request = std::make_shared<WaitStream>();
  request->Metadata = metadata;
  request->Size = stream.Length() - stream.Position();
  request->StreamType = kStreamType;
  streamOperator.SetLength(request->Size);
  const std::stop_token token = streamOperator.Token();
  ReplyWaits::Pending pending =
      m_waits.Expect(request, {.ResponseProtocol = U::P_1400_SendStreamToSocketClient_Response});
  pending.SetCancellationToken(token);
  SendRecord(m_actor, U::P_400_SendStreamToSocketClient_Request, *request);
  switch (pending.Wait(streamOperator.Timeout())) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      return Result::Overtime();
    case WaitDataStatus::Canceled:
      if (token.stop_requested()) return Result::Canceled();
      [[fallthrough]];
    default:
      return Result(ResultCode::Error);
  }
  std::shared_ptr<WaitStream> answer = pending.Reply<WaitStream>();
  switch (answer->Status()) {
    case WaitStream::kAccepted:
      return answer->ChannelID;
    case WaitStream::kRefused:
      return Result::FromError(TransferStatusText(CorvaneStatus::RemoteRefuse, {answer->Message()}));
    case WaitStream::kFailed:
      return Result::FromError(TransferStatusText(CorvaneStatus::Exception, {answer->Message()}));
    default:
      return Result(ResultCode::Error);
  }
}

void ActorStreams::OnResponse(const MessageBody& message) {
  auto reply = std::make_shared<WaitStream>(ReadRecord<WaitStream>(message.Payload()));
  m_waits.Deliver(message.Protocol(), reply, nullptr);
}

// ---- receiving ----

void ActorStreams::OnRequest(const MessageBody& message) {
  Offer offer{message.Protocol(), std::make_shared<WaitStream>(ReadRecord<WaitStream>(message.Payload())),
              m_actor.Generation()};
  WorkerPool::Default().Post(
      [self = m_actor.shared_from_this(), this, offer = std::move(offer)]() mutable { Serve(offer); });
}

void ActorStreams::Serve(Offer& offer) {
  // The connection that owns the actor receives the events; a peer that leaves meanwhile must not
  // take it, and with it the finished event, away.
  const std::shared_ptr<ICaller> owner = m_actor.Caller();
  WaitStream& request = *offer.Record;
  auto streamOperator = std::make_shared<StreamOperator>();
  std::optional<StreamOperationEventArgs> args;
  std::shared_ptr<Channel> channel;
  // The outcome of an accepted or refused offer that runs no receiving loop.
  std::optional<Result> ended;
  bool admitted = false;
  try {
    args.emplace(streamOperator, request.Metadata, StreamInfo(request.Size, request.StreamType));
    RaiseStreamTransfering(m_actor, *args);
    admitted = true;
    if (!args->IsPermitOperation) {
      streamOperator->SetResult(Result::FromError(args->Message));
      request.SetStatus(WaitStream::kRefused);
      request.SetMessage(args->Message);
      ended = Result::FromError(TransferStatusText(CorvaneStatus::RemoteRefuse, {args->Message}));
    } else if (!args->Bucket()) {
      streamOperator->SetResult(Result::FromError(kNoBucketText));
      request.SetStatus(WaitStream::kFailed);
      request.SetMessage(kNoBucketAnswer);
      ended = Result::FromError(kNoBucketAnswer);
    } else {
      channel = m_actor.CreateChannel();
      request.ChannelID = channel->ID();
      request.SetStatus(WaitStream::kAccepted);
    }
  } catch (...) {
    const std::string message = CurrentFailure();
    streamOperator->SetResult(Result::FromError(message));
    request.SetStatus(WaitStream::kFailed);
    request.SetMessage(message);
    // An accepted stream whose channel could not be opened still ends with its event.
    if (admitted) ended = Result::FromError(message);
    if (auto logger = m_actor.Logger()) {
      logger->Log(LogType::Error, &m_actor,
                  offer.Protocol == U::P_401_SendStreamToClient ? kFailureAtClient : kFailureAtSocketClient,
                  std::current_exception());
    }
  }
  if (ended && args) RaiseEnded(*args, *ended);
  std::optional<std::string> unanswered = Answer(offer);
  if (!channel) return;
  if (unanswered) {
    // No data will come: end now rather than wait out the channel's Timeout.
    ChannelScope scope(channel);
    RaiseEnded(*args, streamOperator->SetResult(FailAfterLoop(*channel, Result::FromError(*unanswered))));
    return;
  }
  ReceiveInto(*args, channel, request.Size);
}

std::optional<std::string> ActorStreams::Answer(const Offer& offer) {
  // Work begun for an earlier connection of a reused actor does not answer on the current one.
  if (m_actor.Generation() != offer.Generation) return TransferStatusText(CorvaneStatus::NotConnected);
  try {
    offer.Record->Metadata.reset();
    SendRecord(m_actor, U::P_1400_SendStreamToSocketClient_Response, *offer.Record);
    return std::nullopt;
  } catch (...) {
    // The sender learns of it by its own time-out.
    if (auto logger = m_actor.Logger()) Exception(*logger, &m_actor, std::current_exception());
    return CurrentFailure();
  }
}

void ActorStreams::ReceiveInto(StreamOperationEventArgs& args, const std::shared_ptr<Channel>& channel,
                               int64_t size) {
  ChannelScope scope(channel);
  StreamOperator& streamOperator = *args.StreamOperator();
  streamOperator.SetLength(size);
  Stream& bucket = *args.Bucket();
  ChunkSink sink = [&bucket](std::span<const uint8_t> chunk) { bucket.Write(chunk); };
  RaiseEnded(args, streamOperator.SetResult(ReceiveOverChannel(*channel, streamOperator, sink).Result));
}

void ActorStreams::RaiseEnded(const StreamOperationEventArgs& args, Result result) {
  StreamStatusEventArgs done(std::move(result), args.Metadata(), args.StreamInfo());
  done.SetBucket(args.Bucket());
  done.Message = args.Message;
  RaiseStreamTransfered(m_actor, done);
}

}  // namespace Corvane
