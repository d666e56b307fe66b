#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

namespace Corvane {

/// The message of the error of a read that the stream does not allow.
inline constexpr const char* kStreamNotReadableMessage = "该流不允许读取。";

/// Hands blocks of bytes from one producer thread to one consumer thread without an intermediate
/// buffer: the consumer copies straight out of the producer's array, under the lock, and the
/// producer's Input returns only once no reader can touch that array any more. An empty block marks
/// the end of the input. Shared by BlockReader and BlockReadStream.
class BlockHandover {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  /// `objectName` names the owner in the error of a read after disposal.
  explicit BlockHandover(const char* objectName) : m_objectName(objectName) {}
  BlockHandover(const BlockHandover&) = delete;
  BlockHandover& operator=(const BlockHandover&) = delete;

  /// Publishes `block` and waits until the consumer has used it up (true), the hand-over is reset or
  /// disposed (true), or Timeout passes (false: the block has been withdrawn and will not be read).
  bool Input(std::span<const uint8_t> block);

  /// Waits up to Timeout for a block and copies at most the rest of it. Returns 0 for the end marker
  /// (which it consumes, peeking or not) and for an empty buffer. A read that uses the block up
  /// releases the producer; a peek consumes nothing. Throws TimeoutException when no block comes and
  /// ObjectDisposedException once disposed, also to a reader already waiting.
  int32_t Read(std::span<uint8_t> buffer, bool peek);

  /// Forgets the current block and releases the producer.
  void Reset();
  /// Ends the hand-over and wakes both sides; false when it had ended already.
  bool Dispose();

  /// Bytes left in the current block; 0 once disposed.
  int32_t Remaining() const;
  /// Bounds the consumer's wait for a block and the producer's wait for its consumption;
  /// milliseconds::max() waits as long as kLongestWait.
  std::chrono::milliseconds Timeout() const;
  void SetTimeout(std::chrono::milliseconds timeout);

 private:
  enum class State : uint8_t { Empty, Block, End };

  void ResetLocked();

  const char* const m_objectName;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::Empty;
  std::span<const uint8_t> m_block;  // the unread rest of the current block
  uint64_t m_blockId = 0;            // the publication now in place; 0 when none
  uint64_t m_lastId = 0;
  bool m_disposed = false;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

}  // namespace Corvane
