#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include <corvane/buffers/ByteCodec.h>
#include <corvane/buffers/BytePool.h>
#include <corvane/core/Stream.h>

namespace Corvane {

/// The growable byte buffer that every network path passes around: a seekable stream over one
/// array, normally taken from BytePool::Default() and given back when the block is disposed (or
/// destroyed). A block over a caller's array is a view that never goes to the pool.
///
/// Length counts the valid bytes from index 0; Position is the cursor. The cursor setters do not
/// check (writers back-patch and fill out of order), but every read checks that it starts at or
/// above 0 and ends within Length, so a block never hands out bytes it was not given.
///
/// Not synchronized: one thread at a time. Disposal is atomic and releases the array once.
/// Growth replaces Buffer(), so read it again after any write.
class ByteBlock : public Stream, public ByteCodec<ByteBlock> {
 public:
  static constexpr int32_t kDefaultSize = 65536;

  /// A block over a pooled array of exactly `byteSize` bytes. `equalSize` has no effect.
  explicit ByteBlock(int32_t byteSize = kDefaultSize, bool equalSize = false);
  /// A view of the caller's bytes, which must outlive the block; Length is their size.
  explicit ByteBlock(std::span<uint8_t> bytes);
  ~ByteBlock() override;

  /// The growth factor of every block; never below 1.5.
  static float Ratio();
  static void SetRatio(float ratio);

  uint8_t* Buffer() { return m_data; }
  const uint8_t* Buffer() const { return m_data; }
  int32_t Capacity() const { return m_capacity; }
  int64_t Length() const override { return m_length; }
  int32_t Len() const { return static_cast<int32_t>(m_length); }
  int64_t Position() const override { return m_position; }
  void SetPosition(int64_t position) override { m_position = position; }
  int32_t Pos() const { return static_cast<int32_t>(m_position); }
  void SetPos(int32_t position) { m_position = position; }
  int64_t CanReadLength() const { return m_length - m_position; }
  int32_t CanReadLen() const { return Len() - Pos(); }
  int32_t FreeLength() const { return m_capacity - Pos(); }
  bool Holding() const { return m_holding; }
  bool Using() const { return m_using; }
  /// The valid bytes.
  std::span<const uint8_t> Span() const { return {m_data, static_cast<size_t>(m_length)}; }

  bool CanRead() const override { return m_using && CanReadLen() > 0; }
  bool CanSeek() const override { return m_using; }
  bool CanWrite() const override { return m_using; }

  using ByteCodec<ByteBlock>::Write;
  /// Writes at Position, growing as needed; Length becomes at least the new Position.
  void Write(std::span<const uint8_t> buffer) override;
  /// The byte at Position; fails at the end of the data (it never returns -1).
  int32_t ReadByte() override { return ByteCodec<ByteBlock>::ReadByte(); }
  /// Copies up to buffer.size() bytes from Position; returns the count, 0 at the end.
  int32_t Read(std::span<uint8_t> buffer) override;
  /// A new array of `length` bytes read from Position (its size stays `length` when fewer were left).
  int32_t Read(std::vector<uint8_t>& buffer, int32_t length);
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  ByteBlock& Seek(int32_t position);
  ByteBlock& SeekToStart();
  ByteBlock& SeekToEnd();
  /// ArgumentOutOfRangeException for a negative length, "设置值超出容量" above Capacity.
  void SetLength(int64_t length) override;
  void Reset();
  /// Zeroes the whole array; Length and Position stay.
  void Clear();
  /// Replaces the array by a new one of exactly `size` bytes; with `retainedData` the old bytes
  /// are kept (and `size` must be at least Capacity). Length is cut to the new size.
  void SetCapacity(int32_t size, bool retainedData = false);

  std::vector<uint8_t> ToArray(int32_t offset, int32_t length) const;
  std::vector<uint8_t> ToArray(int32_t offset) const;
  std::vector<uint8_t> ToArray() const;
  std::string ToString(int32_t offset, int32_t length) const;
  std::string ToString(int32_t offset) const;
  std::string ToString() const;

  /// Ignores the hold flag and releases the block, dropping its array.
  void AbsoluteDispose();
  /// Releases the block into `pool` (not holding, pooled arrays only).
  void Dispose(BytePool& pool);
  using Stream::Dispose;
  void SetHolding(bool holding);

  // Used by ByteCodec.
  void WriteRaw(std::span<const uint8_t> bytes) { Write(bytes); }
  const uint8_t* TakeRaw(int64_t count);
  /// Throws unless `count` bytes can be read at Position.
  void CheckReadable(int64_t count) const;

 protected:
  void Dispose(bool disposing) override;

 private:
  void ThrowIfReleased() const;
  void Grow(int64_t needed);
  void Release(BytePool* pool);
  void CheckRange(int64_t offset, int64_t length) const;

  ByteArray m_owned;
  uint8_t* m_data = nullptr;
  int32_t m_capacity = 0;
  bool m_needDis = false;
  std::atomic<int32_t> m_dis{1};
  bool m_holding = false;
  bool m_using = true;
  int64_t m_length = 0;
  int64_t m_position = 0;
};

}  // namespace Corvane
