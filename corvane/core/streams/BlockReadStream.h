#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include <corvane/core/Stream.h>
#include <corvane/core/Task.h>
#include <corvane/core/streams/BlockHandover.h>

namespace Corvane {

/// A stream that one producer thread feeds block by block through Input and one consumer thread
/// reads, without copying in between (see BlockHandover); a producer that wants to mark the end
/// publishes an empty block. Not seekable: Length, Position, Seek and SetLength throw
/// NotSupportedException. Subclasses say whether reading and writing are allowed and where writes go.
/// Dispose releases both sides: a waiting producer returns true, a reader gets ObjectDisposedException.
class BlockReadStream : public Stream {
 public:
  BlockReadStream() = default;

  bool CanSeek() const override { return false; }
  int64_t Length() const override;
  int64_t Position() const override;
  void SetPosition(int64_t position) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetLength(int64_t length) override;
  /// Throw NotSupportedException at the call, as Seek and SetLength do.
  Task<int64_t> SeekAsync(int64_t offset, SeekOrigin origin);
  Task<void> SetLengthAsync(int64_t length);

  /// Copies at most the rest of the current block, waiting up to ReadTimeout for one; 0 for an empty
  /// block. Throws NotSupportedException "该流不允许读取。" when CanRead is false, TimeoutException
  /// when no block comes.
  int32_t Read(std::span<uint8_t> buffer) override;

  /// Producer side: publishes `block` and waits until it is used up (true) or ReadTimeout passes
  /// (false: the block is withdrawn). True at once after a reset or disposal.
  bool Input(std::span<const uint8_t> block) { return m_handover.Input(block); }
  /// Forgets the current block and releases the producer.
  void Reset() { m_handover.Reset(); }
  /// Bytes left in the current block; 0 once disposed.
  int32_t CanReadLen() const { return m_handover.Remaining(); }

  /// Default 5000 ms.
  std::chrono::milliseconds ReadTimeout() const { return m_handover.Timeout(); }
  void SetReadTimeout(std::chrono::milliseconds timeout) { m_handover.SetTimeout(timeout); }

  using Stream::Dispose;

 protected:
  /// Acts at the first call only.
  void Dispose(bool disposing) override;

 private:
  BlockHandover m_handover{"BlockReadStream"};
};

}  // namespace Corvane
