#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <corvane/buffers/BlockCore.h>
#include <corvane/buffers/ByteCodec.h>

namespace Corvane {

/// The plain-value twin of ByteBlock, for one function's use: the same array handling, growth and
/// encodings without the stream base. Move-only, so an array is never owned twice. A block over a
/// caller's array starts with Length 0, and its reads are bounded by that array instead.
class ValueByteBlock : public ByteCodec<ValueByteBlock>, private detail::BlockCore {
 public:
  explicit ValueByteBlock(int32_t byteSize = 65536, bool equalSize = false);
  explicit ValueByteBlock(std::span<uint8_t> bytes);
  static ValueByteBlock Create(int32_t byteSize = 65536, bool equalSize = false) {
    return ValueByteBlock(byteSize, equalSize);
  }
  ValueByteBlock(ValueByteBlock&&) noexcept = default;

  /// The growth factor of value byte blocks, separate from ByteBlock's; never below 1.5.
  static float Ratio();
  static void SetRatio(float ratio);

  using BlockCore::Buffer;
  using BlockCore::CanRead;
  using BlockCore::CanReadLen;
  using BlockCore::CanReadLength;
  using BlockCore::Capacity;
  using BlockCore::Clear;
  using BlockCore::FreeLength;
  using BlockCore::Holding;
  using BlockCore::Len;
  using BlockCore::Length;
  using BlockCore::Pos;
  using BlockCore::Position;
  using BlockCore::Reset;
  using BlockCore::SetHolding;
  using BlockCore::SetLength;
  using BlockCore::SetPos;
  using BlockCore::SetPosition;
  using BlockCore::Span;
  using BlockCore::Using;
  bool CanSeek() const { return Using(); }
  bool CanWrite() const { return Using(); }

  using ByteCodec<ValueByteBlock>::Write;
  void Write(std::span<const uint8_t> buffer) { WriteBytes(buffer, &Ratio); }
  int32_t Read(std::span<uint8_t> buffer) { return ReadBytes(buffer); }
  int64_t Seek(int64_t offset, int origin) { return BlockCore::Seek(offset, origin); }
  void SeekToStart() { SetPosition(0); }
  void SeekToEnd() { SetPosition(Length()); }
  void SetCapacity(int32_t size, bool retainedData = false) { BlockCore::SetCapacity(size, retainedData); }
  std::vector<uint8_t> ToArray(int32_t offset, int32_t length) const {
    return BlockCore::ToArray(offset, length);
  }
  std::vector<uint8_t> ToArray() const { return ToArray(0, Len()); }
  std::string ToString(int32_t offset, int32_t length) const { return BlockCore::ToString(offset, length); }
  std::string ToString() const { return ToString(0, Len()); }

  void Dispose() { DisposeInto(BytePool::Default()); }
  void Dispose(BytePool& pool) { DisposeInto(pool); }
  using BlockCore::AbsoluteDispose;

  // Used by ByteCodec.
  void WriteRaw(std::span<const uint8_t> bytes) { Write(bytes); }
  using BlockCore::CheckReadable;
  using BlockCore::TakeRaw;
};

}  // namespace Corvane
