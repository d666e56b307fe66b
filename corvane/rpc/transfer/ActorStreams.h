#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/results/Result.h>

namespace Corvane {

class Channel;
class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
class Stream;
class StreamOperationEventArgs;
class StreamOperator;
struct WaitStream;

/// The streams of one connection (protocols -400, -401 and -1400): a local stream's remaining
/// bytes go to the directly connected peer, through a channel that the receiving end opens.
///
/// Sending runs on the caller's thread: offer (-400), wait for the answer (at most the
/// operator's Timeout), then the shared channel sending loop. It does not wait for the receiver
/// to finish: Success means every byte went into the channel and the channel ended Completed.
///
/// Receiving runs on the worker pool: "OnStreamTransfering" decides (a stream is accepted
/// unless a handler refuses; an accepted one needs a Bucket), the answer goes back (-1400), and
/// the shared receiving loop writes the channel's chunks into the bucket. Every stream that a
/// handler accepted ends with exactly one "OnStreamTransfered", whose result is also stored in
/// the operator; the bucket is neither flushed nor closed.
class ActorStreams {
 public:
  /// The source label that every offer carries.
  static constexpr const char* kStreamType = "Corvane.Stream";

  ActorStreams(RpcActor& actor, ReplyWaits& waits) : m_actor(actor), m_waits(waits) {}

  void Register(RpcDispatcher& dispatcher);

  /// See IRpcActor::SendStream.
  Result Send(const std::shared_ptr<Stream>& stream, const std::shared_ptr<StreamOperator>& streamOperator,
              const std::optional<Metadata>& metadata);

 private:
  struct Offer;

  Result SendSteps(Stream& stream, StreamOperator& streamOperator, const std::optional<Metadata>& metadata);
  /// Offers the stream and waits for the answer: the channel's ID when accepted, else the outcome.
  std::variant<int32_t, Result> Propose(Stream& stream, StreamOperator& streamOperator,
                                        const std::optional<Metadata>& metadata);

  void OnRequest(const MessageBody& message);
  void OnResponse(const MessageBody& message);
  void Serve(Offer& offer);
  /// Sends the answer; the reason when it could not go out.
  std::optional<std::string> Answer(const Offer& offer);
  void ReceiveInto(StreamOperationEventArgs& args, const std::shared_ptr<Channel>& channel, int64_t size);
  /// Raises the one "OnStreamTransfered" of an accepted or refused stream, with `result`.
  void RaiseEnded(const StreamOperationEventArgs& args, Result result);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
};

}  // namespace Corvane
