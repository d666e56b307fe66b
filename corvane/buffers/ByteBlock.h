#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <corvane/buffers/BlockCore.h>
#include <corvane/buffers/ByteCodec.h>
#include <corvane/core/Stream.h>
#include <corvane/core/WorkerPool.h>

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
class ByteBlock : public Stream, public ByteCodec<ByteBlock>, private detail::BlockCore {
 public:
  static constexpr int32_t kDefaultSize = 65536;

  /// A block over a pooled array of exactly `byteSize` bytes. `equalSize` has no effect.
  explicit ByteBlock(int32_t byteSize = kDefaultSize, bool equalSize = false);
  /// A view of the caller's bytes, which must outlive the block; Length is their size.
  explicit ByteBlock(std::span<uint8_t> bytes);

  /// The growth factor of every byte block; never below 1.5.
  static float Ratio();
  static void SetRatio(float ratio);

  using BlockCore::Buffer;
  using BlockCore::CanReadLen;
  using BlockCore::CanReadLength;
  using BlockCore::Capacity;
  using BlockCore::FreeLength;
  using BlockCore::Holding;
  using BlockCore::Len;
  using BlockCore::Pos;
  using BlockCore::SetPos;
  using BlockCore::Span;
  using BlockCore::Using;
  int64_t Length() const override { return BlockCore::Length(); }
  int64_t Position() const override { return BlockCore::Position(); }
  void SetPosition(int64_t position) override { BlockCore::SetPosition(position); }

  bool CanRead() const override { return BlockCore::CanRead(); }
  bool CanSeek() const override { return Using(); }
  bool CanWrite() const override { return Using(); }

  using ByteCodec<ByteBlock>::Write;
  /// Writes at Position, growing as needed; Length becomes at least the new Position.
  void Write(std::span<const uint8_t> buffer) override { WriteBytes(buffer, &Ratio); }
  /// The byte at Position; fails at the end of the data (it never returns -1).
  int32_t ReadByte() override { return ByteCodec<ByteBlock>::ReadByte(); }
  /// Copies up to buffer.size() bytes from Position; returns the count, 0 at the end.
  int32_t Read(std::span<uint8_t> buffer) override { return ReadBytes(buffer); }
  /// Fills `buffer` with a new array of `length` bytes read from Position (its size stays `length`
  /// when fewer were left); returns the count read.
  int32_t Read(std::vector<uint8_t>& buffer, int32_t length);
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    return BlockCore::Seek(offset, static_cast<int>(origin));
  }
  ByteBlock& Seek(int32_t position);
  ByteBlock& SeekToStart() { return Seek(0); }
  ByteBlock& SeekToEnd();
  /// ArgumentOutOfRangeException for a negative length, "设置值超出容量" above Capacity.
  void SetLength(int64_t length) override { BlockCore::SetLength(length); }
  using BlockCore::Clear;
  using BlockCore::Reset;
  /// Replaces the array by a new one of exactly `size` bytes; with `retainedData` the old bytes
  /// are kept (and `size` must be at least Capacity). Length is cut to the new size.
  void SetCapacity(int32_t size, bool retainedData = false) { BlockCore::SetCapacity(size, retainedData); }

  std::vector<uint8_t> ToArray(int32_t offset, int32_t length) const {
    return BlockCore::ToArray(offset, length);
  }
  std::vector<uint8_t> ToArray(int32_t offset) const { return ToArray(offset, Len() - offset); }
  std::vector<uint8_t> ToArray() const { return ToArray(0, Len()); }
  std::string ToString(int32_t offset, int32_t length) const { return BlockCore::ToString(offset, length); }
  std::string ToString(int32_t offset) const { return ToString(offset, Len() - offset); }
  std::string ToString() const { return ToString(0, Len()); }

  /// Ignores the hold flag and releases the block, dropping its array.
  using BlockCore::AbsoluteDispose;
  /// Releases the block into `pool` (not holding, pooled arrays only).
  void Dispose(BytePool& pool) { DisposeInto(pool); }
  using Stream::Dispose;
  /// Clearing the flag disposes the block at once.
  using BlockCore::SetHolding;

  /// Frames a record (see IPackage): the null marker 0 for none, else 1 and the record.
  template <class TPackage>
  ByteBlock& WritePackage(const TPackage* package) {
    if (package == nullptr) return WriteNull();
    WriteNotNull();
    package->Package(*this);
    return *this;
  }
  template <class TPackage>
  ByteBlock& WritePackage(const TPackage& package) {
    return WritePackage(&package);
  }
  /// Reads a framed record; null for the null marker. FormatException for another marker.
  template <class TPackage>
  std::shared_ptr<TPackage> ReadPackage() {
    if (ReadIsNull()) return nullptr;
    auto package = std::make_shared<TPackage>();
    package->Unpackage(*this);
    return package;
  }

  // Asynchronous twins: each runs its operation on the worker pool and completes with its result
  // (the block for writes and seeks). The block must be left alone until the task completes.
  template <class T>
  Task<ByteBlock*> WriteAsync(T value) {
    return RunOnPool([this, value = std::move(value)] { return &Write(value); });
  }
  template <class T>
  Task<ByteBlock*> WriteAsync(T value, Order bigEndian) {
    return RunOnPool([this, value, bigEndian] { return &Write(value, bigEndian); });
  }
  Task<ByteBlock*> WriteStringAsync(std::string value) {
    return RunOnPool([this, value = std::move(value)] { return &WriteString(value); });
  }
  template <class T>
  Task<ByteBlock*> WriteIsNullAsync(T value) {
    return RunOnPool([this, value = std::move(value)] { return &WriteIsNull(value); });
  }
  Task<ByteBlock*> WriteNullAsync() {
    return RunOnPool([this] { return &WriteNull(); });
  }
  Task<ByteBlock*> WriteNotNullAsync() {
    return RunOnPool([this] { return &WriteNotNull(); });
  }
  template <class TPackage>
  Task<ByteBlock*> WritePackageAsync(std::shared_ptr<const TPackage> package) {
    return RunOnPool([this, package = std::move(package)] { return &WritePackage(package.get()); });
  }
  template <class TPackage>
  Task<std::shared_ptr<TPackage>> ReadPackageAsync() {
    return RunOnPool([this] { return ReadPackage<TPackage>(); });
  }
  Task<int32_t> ReadByteAsync() {
    return RunOnPool([this] { return ReadByte(); });
  }
  Task<bool> ReadBooleanAsync() {
    return RunOnPool([this] { return ReadBoolean(); });
  }
  Task<int16_t> ReadInt16Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadInt16(bigEndian); });
  }
  Task<uint16_t> ReadUInt16Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadUInt16(bigEndian); });
  }
  Task<char16_t> ReadCharAsync(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadChar(bigEndian); });
  }
  Task<int32_t> ReadInt32Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadInt32(bigEndian); });
  }
  Task<uint32_t> ReadUInt32Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadUInt32(bigEndian); });
  }
  Task<float> ReadFloatAsync(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadFloat(bigEndian); });
  }
  Task<int64_t> ReadInt64Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadInt64(bigEndian); });
  }
  Task<uint64_t> ReadUInt64Async(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadUInt64(bigEndian); });
  }
  Task<double> ReadDoubleAsync(Order bigEndian = {}) {
    return RunOnPool([this, bigEndian] { return ReadDouble(bigEndian); });
  }
  Task<DateTime> ReadDateTimeAsync() {
    return RunOnPool([this] { return ReadDateTime(); });
  }
  Task<TimeSpan> ReadTimeSpanAsync() {
    return RunOnPool([this] { return ReadTimeSpan(); });
  }
  Task<std::optional<std::string>> ReadStringAsync() {
    return RunOnPool([this] { return ReadString(); });
  }
  Task<bool> ReadIsNullAsync() {
    return RunOnPool([this] { return ReadIsNull(); });
  }
  Task<int64_t> SeekAsync(int64_t offset, SeekOrigin origin) {
    return RunOnPool([this, offset, origin] { return Seek(offset, origin); });
  }
  Task<ByteBlock*> SeekAsync(int32_t position) {
    return RunOnPool([this, position] { return &Seek(position); });
  }
  Task<ByteBlock*> SeekToStartAsync() {
    return RunOnPool([this] { return &SeekToStart(); });
  }
  Task<ByteBlock*> SeekToEndAsync() {
    return RunOnPool([this] { return &SeekToEnd(); });
  }
  Task<void> SetLengthAsync(int64_t length) {
    return RunOnPool([this, length] { SetLength(length); });
  }
  Task<void> SetCapacityAsync(int32_t size, bool retainedData = false) {
    return RunOnPool([this, size, retainedData] { SetCapacity(size, retainedData); });
  }
  Task<void> ResetAsync() {
    return RunOnPool([this] { Reset(); });
  }
  Task<void> ClearAsync() {
    return RunOnPool([this] { Clear(); });
  }
  Task<std::string> ToStringAsync() {
    return RunOnPool([this] { return ToString(); });
  }
  Task<std::string> ToStringAsync(int32_t offset) {
    return RunOnPool([this, offset] { return ToString(offset); });
  }
  Task<std::string> ToStringAsync(int32_t offset, int32_t length) {
    return RunOnPool([this, offset, length] { return ToString(offset, length); });
  }
  Task<void> SetHoldingAsync(bool holding) {
    return RunOnPool([this, holding] { SetHolding(holding); });
  }
  Task<void> AbsoluteDisposeAsync() {
    return RunOnPool([this] { AbsoluteDispose(); });
  }
  Task<void> DisposeAsync(BytePool& pool) {
    return RunOnPool([this, &pool] { Dispose(pool); });
  }

  // Used by ByteCodec.
  void WriteRaw(std::span<const uint8_t> bytes) { WriteBytes(bytes, &Ratio); }
  using BlockCore::CheckReadable;
  using BlockCore::TakeRaw;

 protected:
  void Dispose(bool disposing) override;
};

}  // namespace Corvane
