#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/streams/BlockHandover.h>

namespace Corvane {

/// A reader that one producer thread feeds block by block and one consumer thread reads as a blocking
/// stream, without copying in between (see BlockHandover). The producer stays in Input until its
/// block is used up, so it goes at the consumer's pace. Dispose releases both sides: a waiting
/// producer returns true, a waiting or later reader gets ObjectDisposedException.
class BlockReader : public DisposableObject {
 public:
  BlockReader() = default;

  /// Whether the subclass allows reading now.
  virtual bool CanRead() const = 0;

  /// Copies at most the rest of the current block, waiting up to ReadTimeout for one; 0 at the end
  /// of the input. Throws NotSupportedException "该流不允许读取。" when CanRead is false,
  /// TimeoutException when no block comes.
  virtual int32_t Read(std::span<uint8_t> buffer);
  /// As Read, but the bytes stay for the next Read (the end marker is consumed all the same).
  virtual int32_t PeekRead(std::span<uint8_t> buffer);

  /// Producer side: publishes `block` and waits until it is used up (true) or ReadTimeout passes
  /// (false: the block is withdrawn). True at once after a reset or disposal.
  bool Input(std::span<const uint8_t> block) { return m_handover.Input(block); }
  /// Publishes the end of the input and waits likewise.
  bool InputComplate() { return m_handover.Input({}); }
  /// Forgets the current block and releases the producer.
  void Reset() { m_handover.Reset(); }

  /// Default 5000 ms.
  std::chrono::milliseconds ReadTimeout() const { return m_handover.Timeout(); }
  void SetReadTimeout(std::chrono::milliseconds timeout) { m_handover.SetTimeout(timeout); }

  using DisposableObject::Dispose;

 protected:
  /// Acts at the first call only.
  void Dispose(bool disposing) override;

 private:
  int32_t ReadBlock(std::span<uint8_t> buffer, bool peek);

  BlockHandover m_handover{"BlockReader"};
};

}  // namespace Corvane
