#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/TimerService.h>

namespace Corvane {

class ByteBlock;
class ValueByteBlock;

/// A byte array taken from or given back to the pool; the vector's size is the array's length.
using ByteArray = std::vector<uint8_t>;

/// Keeps unused byte arrays per exact length, so that the next request for that length reuses one.
/// The number of lengths kept (KeyCapacity), their range (MinBlockSize..MaxBlockSize) and the
/// bytes held (MaxSize) are bounded, and a timer empties the pool every hour. Every operation is
/// safe from any thread. Arrays come back with their old contents unless AutoZero is set; fresh
/// arrays are zeroed.
class BytePool {
 public:
  static constexpr int64_t kDefaultMaxSize = 512LL * 1024 * 1024;
  static constexpr int32_t kDefaultMinBlockSize = 1024;
  static constexpr int32_t kDefaultMaxBlockSize = 20 * 1024 * 1024;
  static constexpr int32_t kDefaultKeyCapacity = 100;
  static constexpr int32_t kInitialSizeKey = 10240;
  static constexpr std::chrono::milliseconds kDefaultClearInterval{3600000};

  explicit BytePool(std::chrono::milliseconds clearInterval = kDefaultClearInterval);
  ~BytePool();
  BytePool(const BytePool&) = delete;
  BytePool& operator=(const BytePool&) = delete;

  /// The process-wide pool behind every pooled byte block. Never destroyed.
  static BytePool& Default();

  /// An array of exactly `byteSize` bytes: a pooled one when the pool holds one, else a new one.
  /// `equalSize` has no effect. ArgumentOutOfRangeException for a negative size.
  ByteArray GetByteCore(int32_t byteSize, bool equalSize = false);
  /// Offers an array back; the pool keeps it or drops it, and never fails.
  void Recycle(ByteArray&& bytes);

  /// A new block of `byteSize` bytes, as the ByteBlock constructor makes it: its array comes from
  /// Default() whichever pool is asked.
  static std::unique_ptr<ByteBlock> GetByteBlock(int32_t byteSize, bool equalSize = false);
  static ValueByteBlock GetValueByteBlock(int32_t byteSize, bool equalSize = false);

  bool AddSizeKey(int32_t byteSize);
  bool RemoveSizeKey(int32_t byteSize);
  bool ContainsSizeKey(int32_t byteSize) const;
  std::vector<int64_t> GetAllSizeKeys() const;
  /// Removes every key and the arrays it holds.
  void Clear();
  /// Sets the range of lengths the pool keeps, then removes every key.
  void SetBlockSize(int32_t minBlockSize, int32_t maxBlockSize);
  /// The bytes held now.
  int64_t GetPoolSize() const;

  bool AutoZero() const { return m_autoZero.load(std::memory_order_relaxed); }
  void SetAutoZero(bool value) { m_autoZero.store(value, std::memory_order_relaxed); }
  int32_t KeyCapacity() const { return m_keyCapacity.load(std::memory_order_relaxed); }
  void SetKeyCapacity(int32_t value) { m_keyCapacity.store(value, std::memory_order_relaxed); }
  int64_t MaxSize() const { return m_maxSize.load(std::memory_order_relaxed); }
  /// Values of 1024 or less store 1024.
  void SetMaxSize(int64_t value);
  int32_t MaxBlockSize() const;
  int32_t MinBlockSize() const;

  static Task<std::unique_ptr<ByteBlock>> GetByteBlockAsync(int32_t byteSize, bool equalSize = false);
  Task<bool> AddSizeKeyAsync(int32_t byteSize);
  Task<void> ClearAsync();
  Task<bool> ContainsSizeKeyAsync(int32_t byteSize);
  Task<int64_t> GetPoolSizeAsync();
  Task<bool> RemoveSizeKeyAsync(int32_t byteSize);
  Task<void> SetBlockSizeAsync(int32_t minBlockSize, int32_t maxBlockSize);

 private:
  struct State;

  std::shared_ptr<State> m_state;
  std::atomic<bool> m_autoZero{false};
  std::atomic<int32_t> m_keyCapacity{kDefaultKeyCapacity};
  std::atomic<int64_t> m_maxSize{kDefaultMaxSize};
};

}  // namespace Corvane
