#include <corvane/rpc/transfer/ChannelTransfer.h>

#include <algorithm>
#include <exception>
#include <stop_token>
#include <utility>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/transfer/FlowOperator.h>

namespace Corvane {

namespace {

// The outcome of a loop that the channel stopped.
Result ChannelOutcome(const Channel& channel) {
  const ChannelStatus status = channel.Status();
  if (status == ChannelStatus::Cancel) {
    std::optional<std::string> text = channel.LastOperationMes();
    if (text && HasValue(*text)) return Result::FromCanceled(*text);
  }
  const ResultCode code = ToResultCode(status);
  // A channel that is still open did not finish: that is never a success, nor still running.
  if (code == ResultCode::Default || code == ResultCode::Success) return Result(ResultCode::Error);
  return Result(code);
}

ChannelLoopEnd Canceled() {
  return {ChannelLoopEnd::Kind::Canceled, Result::Canceled(), std::nullopt};
}

ChannelLoopEnd FailedWith(Channel& channel, std::string message) {
  channel.Cancel(message);
  return {ChannelLoopEnd::Kind::Failed, Result::FromError(message), std::move(message)};
}

ChannelLoopEnd EndedByChannel(Channel& channel) {
  Result outcome = ChannelOutcome(channel);
  channel.Cancel(outcome.Message());
  return {ChannelLoopEnd::Kind::ChannelEnded, std::move(outcome), std::nullopt};
}

}  // namespace

int32_t TransferChunkSize(int32_t maxSpeed) {
  return std::clamp(maxSpeed / 10, 1, kTransferChunkSize);
}

ChannelLoopEnd SendOverChannel(Channel& channel, FlowOperator& flow, const ChunkSource& source,
                               const std::optional<std::string>& cancelText) {
  channel.SetTimeout(flow.Timeout());
  const std::stop_token token = flow.Token();
  std::stop_callback onStop(token, [&channel, &cancelText] { channel.Cancel(cancelText); });
  ByteBlock block(kTransferChunkSize);
  const std::span<uint8_t> buffer(block.Buffer(), static_cast<size_t>(TransferChunkSize(flow.MaxSpeed())));
  bool completed = false;
  while (!token.stop_requested()) {
    size_t count = 0;
    try {
      count = source(buffer);
    } catch (...) {
      return FailedWith(channel, ExceptionMessage(std::current_exception()));
    }
    try {
      if (count == 0) {
        channel.Complete();
        completed = true;
        break;
      }
      channel.Write(buffer.first(count));
    } catch (...) {
      // The channel refused: it ended, a pause outlasted Timeout, or the connection failed.
      break;
    }
    flow.AddFlow(static_cast<int32_t>(count));
  }
  if (token.stop_requested()) {
    channel.Cancel(cancelText);
    return Canceled();
  }
  // Complete does nothing on a channel that ended meanwhile, so only the status tells.
  if (completed && channel.Status() == ChannelStatus::Completed)
    return {ChannelLoopEnd::Kind::Finished, Result::Success(), std::nullopt};
  return EndedByChannel(channel);
}

ChannelLoopEnd ReceiveOverChannel(Channel& channel, FlowOperator& flow, const ChunkSink& sink) {
  channel.SetTimeout(flow.Timeout());
  const std::stop_token token = flow.Token();
  std::stop_callback onStop(token, [&channel] { channel.Cancel(); });
  while (!token.stop_requested()) {
    if (channel.MoveNext()) {
      const std::vector<uint8_t>& chunk = channel.GetCurrent();
      try {
        sink(chunk);
      } catch (...) {
        return FailedWith(channel, ExceptionMessage(std::current_exception()));
      }
      flow.AddFlow(static_cast<int32_t>(chunk.size()));
      continue;
    }
    // The writer paused the reader for a moment; the channel goes on.
    if (channel.Status() == ChannelStatus::HoldOn) continue;
    break;
  }
  if (token.stop_requested()) {
    channel.Cancel();
    return Canceled();
  }
  // MoveNext reports the end only once the queue is empty, so Completed means every chunk came.
  if (channel.Status() == ChannelStatus::Completed)
    return {ChannelLoopEnd::Kind::Finished, Result::Success(), std::nullopt};
  return EndedByChannel(channel);
}

Result FailAfterLoop(Channel& channel, Result result) {
  channel.Cancel(result.Message());
  return result;
}

}  // namespace Corvane
