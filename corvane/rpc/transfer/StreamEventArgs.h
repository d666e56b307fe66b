#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/results/Result.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class Stream;
class StreamOperator;

/// What the sender of a stream says about it: the bytes to come and a label for their source.
struct StreamInfo {
  StreamInfo() = default;
  StreamInfo(int64_t size, std::optional<std::string> streamType)
      : Size(size), StreamType(std::move(streamType)) {}

  int64_t Size = 0;
  std::optional<std::string> StreamType;
};

/// A stream that the peer sends to this end, with the writable stream (the bucket) that takes
/// its bytes. The engine writes into the bucket but neither flushes nor closes it: that is left
/// to whoever set it.
class StreamEventArgs : public MsgEventArgs {
 public:
  StreamEventArgs(std::optional<Corvane::Metadata> metadata, Corvane::StreamInfo streamInfo)
      : m_metadata(std::move(metadata)), m_streamInfo(std::move(streamInfo)) {}

  /// Null until a handler sets it; nothing is received without one.
  const std::shared_ptr<Stream>& Bucket() const { return m_bucket; }
  void SetBucket(std::shared_ptr<Stream> bucket) { m_bucket = std::move(bucket); }
  const std::optional<Corvane::Metadata>& Metadata() const { return m_metadata; }
  const Corvane::StreamInfo& StreamInfo() const { return m_streamInfo; }

 private:
  std::shared_ptr<Stream> m_bucket;
  std::optional<Corvane::Metadata> m_metadata;
  Corvane::StreamInfo m_streamInfo;
};

/// The peer offers a stream ("OnStreamTransfering"). It is accepted unless a handler clears
/// IsPermitOperation (Message then goes back to the peer); an accepted stream needs a Bucket. The
/// operator shows the receiving side's progress and result, and its Token and Timeout, which a
/// handler may set, bound the receiving side.
class StreamOperationEventArgs : public StreamEventArgs {
 public:
  /// ArgumentNullException for "streamOperator" when it is null.
  StreamOperationEventArgs(std::shared_ptr<Corvane::StreamOperator> streamOperator,
                           std::optional<Corvane::Metadata> metadata, Corvane::StreamInfo streamInfo);

  const std::shared_ptr<Corvane::StreamOperator>& StreamOperator() const { return m_streamOperator; }

 private:
  std::shared_ptr<Corvane::StreamOperator> m_streamOperator;
};

/// A stream from the peer has ended ("OnStreamTransfered"), with its outcome.
class StreamStatusEventArgs : public StreamEventArgs {
 public:
  StreamStatusEventArgs(Corvane::Result result, std::optional<Corvane::Metadata> metadata,
                        Corvane::StreamInfo streamInfo)
      : StreamEventArgs(std::move(metadata), std::move(streamInfo)), m_result(std::move(result)) {}

  const Corvane::Result& Result() const { return m_result; }

 private:
  Corvane::Result m_result;
};

}  // namespace Corvane
