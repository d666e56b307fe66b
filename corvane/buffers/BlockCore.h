#pragma once
// The storage shared by ByteBlock and ValueByteBlock: one array (pooled or a caller's view), a
// length, a cursor, a hold flag and an atomic dispose counter.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <corvane/buffers/BytePool.h>

namespace Corvane::detail {

/// A process-wide growth factor of one kind of block; never below 1.5. Safe from any thread.
class GrowthRatio {
 public:
  static constexpr float kMinimum = 1.5f;
  float Get() const { return m_ratio.load(std::memory_order_relaxed); }
  void Set(float ratio) { m_ratio.store(ratio > kMinimum ? ratio : kMinimum, std::memory_order_relaxed); }

 private:
  std::atomic<float> m_ratio{kMinimum};
};

class BlockCore {
 public:
  /// A pooled array of exactly `byteSize` bytes.
  BlockCore(int32_t byteSize, const char* objectName);
  /// A view of the caller's bytes. `lengthIsSize`: Length starts at their size (else at 0, and
  /// reads are bounded by the view instead of by Length).
  BlockCore(std::span<uint8_t> bytes, bool lengthIsSize, const char* objectName);
  BlockCore(BlockCore&& other) noexcept;
  BlockCore& operator=(BlockCore&&) = delete;
  BlockCore(const BlockCore&) = delete;
  ~BlockCore();

  uint8_t* Buffer() { return m_data; }
  const uint8_t* Buffer() const { return m_data; }
  int32_t Capacity() const { return m_capacity; }
  int64_t Length() const { return m_length; }
  int32_t Len() const { return static_cast<int32_t>(m_length); }
  int64_t Position() const { return m_position; }
  void SetPosition(int64_t position) { m_position = position; }
  int32_t Pos() const { return static_cast<int32_t>(m_position); }
  void SetPos(int32_t position) { m_position = position; }
  int64_t CanReadLength() const { return m_length - m_position; }
  int32_t CanReadLen() const { return Len() - Pos(); }
  int32_t FreeLength() const { return m_capacity - Pos(); }
  bool Holding() const { return m_holding; }
  bool Using() const { return m_using; }
  bool CanRead() const { return m_using && CanReadLen() > 0; }
  /// The valid bytes.
  std::span<const uint8_t> Span() const { return {m_data, static_cast<size_t>(m_length)}; }

  /// Writes at Position, growing by `ratio()` when the array is too small.
  template <class RatioFn>
  void WriteBytes(std::span<const uint8_t> buffer, RatioFn ratio) {
    auto count = static_cast<int64_t>(buffer.size());
    if (m_using && m_position >= 0 && count <= m_capacity - m_position) {
      if (count == 0) return;
      std::memmove(m_data + m_position, buffer.data(), buffer.size());
      m_position += count;
      if (m_position > m_length) m_length = m_position;
      return;
    }
    WriteGrowing(buffer, ratio());
  }
  int32_t ReadBytes(std::span<uint8_t> buffer);
  int64_t Seek(int64_t offset, int origin);
  void SetLength(int64_t length);
  void Reset();
  void Clear();
  void SetCapacity(int32_t size, bool retainedData);
  std::vector<uint8_t> ToArray(int32_t offset, int32_t length) const;
  std::string ToString(int32_t offset, int32_t length) const;

  /// Releases into `pool` unless holding or not pooled.
  void DisposeInto(BytePool& pool);
  /// Releases regardless of the hold flag, dropping the array.
  void AbsoluteDispose() { Release(nullptr); }
  /// Stores the flag; clearing it disposes into the default pool at once.
  void SetHolding(bool holding);

  void ThrowIfReleased() const;
  void CheckReadable(int64_t count) const;
  const uint8_t* TakeRaw(int64_t count);

 private:
  void WriteGrowing(std::span<const uint8_t> buffer, float ratio);
  void Grow(int64_t needed, float ratio);
  void Release(BytePool* pool);
  void CheckRange(int64_t offset, int64_t length) const;

  ByteArray m_owned;
  uint8_t* m_data = nullptr;
  int32_t m_capacity = 0;
  bool m_needDis = false;
  bool m_boundedByLength = true;
  std::atomic<int32_t> m_dis{1};
  bool m_holding = false;
  bool m_using = true;
  int64_t m_length = 0;
  int64_t m_position = 0;
  const char* m_objectName;
};

}  // namespace Corvane::detail
