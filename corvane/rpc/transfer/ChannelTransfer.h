#pragma once
// The sending loop and the receiving loop that every bulk transfer over a channel uses (file push
// and pull, streams): chunks from a source into a channel, and chunks from a channel into a sink,
// with the operator's progress, its token and its Timeout, and one rule for the outcome.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <corvane/core/results/Result.h>

namespace Corvane {

class Channel;
class FlowOperator;

/// The largest chunk a sending loop reads and sends: one DataOrder.
inline constexpr int32_t kTransferChunkSize = 524288;

/// The size of each chunk for an operator's MaxSpeed: min(kTransferChunkSize, MaxSpeed / 10),
/// never below 1, so that a small limit slows a transfer instead of ending it.
int32_t TransferChunkSize(int32_t maxSpeed);

/// How a loop over a channel ended, and the outcome it stands for:
///   - Finished: the source reached its end and the channel ended Completed (sending), or the
///     channel ended Completed with every chunk taken (receiving). Result Success.
///   - Canceled: the operator's token stopped. Result Canceled, whatever the channel says.
///   - ChannelEnded: the channel stopped the loop (the peer cancelled or disposed it, the
///     connection closed, a paused write or a read waited past Timeout). A cancel that came with
///     a text is Canceled with that text; otherwise the channel's status mapped by ToResultCode,
///     a channel still open counting as Error.
///   - Failed: the source or the sink threw. Result Error with the failure's message, which is
///     also in Failure, for a caller that words it its own way.
/// Every end but Finished has already cancelled a channel still open, with the result's message
/// (the sending side's local cancel with its own text), so the other end stops at once.
struct ChannelLoopEnd {
  enum class Kind { Finished, Canceled, ChannelEnded, Failed };

  Kind How = Kind::Finished;
  Corvane::Result Result;
  std::optional<std::string> Failure;

  bool Finished() const { return How == Kind::Finished; }
};

/// Reads the next bytes into `buffer` (at most its size); 0 at the end. Throws when it cannot.
using ChunkSource = std::function<size_t(std::span<uint8_t> buffer)>;
/// Takes one received chunk. Throws when it cannot, which ends the loop.
using ChunkSink = std::function<void(std::span<const uint8_t> chunk)>;

/// Sends what `source` yields over `channel` in chunks of TransferChunkSize(MaxSpeed), from one
/// pooled buffer, counting each sent chunk with AddFlow, and completes the channel at the end of
/// the source. The channel's Timeout becomes the operator's. Stopping the operator's token
/// cancels the channel at once with `cancelText` (which also wakes a paused write). Runs on the
/// caller's thread and never throws; the outcome is not stored in the operator.
ChannelLoopEnd SendOverChannel(Channel& channel, FlowOperator& flow, const ChunkSource& source,
                               const std::optional<std::string>& cancelText);

/// Hands every chunk of `channel` to `sink` in order, counting it with AddFlow, until the
/// channel ends; a pause order (HoldOn) does not end it. The channel's Timeout becomes the
/// operator's. Stopping the operator's token cancels the channel at once (with no text) and
/// wakes the wait. Runs on the caller's thread and never throws; the outcome is not stored.
ChannelLoopEnd ReceiveOverChannel(Channel& channel, FlowOperator& flow, const ChunkSink& sink);

/// Ends a loop that finished as a failure after all (a sender's missing acknowledgement, a
/// receiver's file that cannot be put in place): cancels `channel` when still open, with the
/// result's message, and returns `result`.
Corvane::Result FailAfterLoop(Channel& channel, Corvane::Result result);

}  // namespace Corvane
