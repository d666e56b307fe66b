#pragma once
// The typed writes and reads that ByteBlock and ValueByteBlock share: fixed-width numbers in a
// chosen byte order, booleans, counted UTF-8 strings, bytes-packages, null markers, dates and time
// spans. These encodings are the lowest layer of the RPC wire format.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/buffers/CorvaneBitConverter.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/core/DateTime.h>
#include <corvane/core/Exceptions.h>

namespace Corvane {

/// Text of the failure when a null marker is neither 0 nor 1.
inline constexpr const char* kNullMarkerText = "标识既非Null，也非NotNull，可能是流位置发生了错误。";

/// The 64-bit binary form of a date: ticks in the low 62 bits, the kind in the top two (a local
/// time is stored as its UTC ticks with bit 63 set, plus 2^62 when they fall before the range, and
/// read back in the reader's local time). A date read back always lies inside the range.
int64_t DateTimeToBinary(const DateTime& value);
DateTime DateTimeFromBinary(int64_t binary);

namespace detail {
/// The object-disposed text naming `objectName`.
std::string DisposedText(const std::string& objectName);
/// The capacity a block grows to from `capacity` to hold `needed` bytes, multiplying by `ratio`.
int64_t GrownSize(int64_t capacity, int64_t needed, float ratio);
}  // namespace detail

/// Mixed into a block class (CRTP). The block provides:
///   void WriteRaw(std::span<const uint8_t> bytes);       // at Position, growing; advances
///   const uint8_t* TakeRaw(int64_t count);               // checked read at Position; advances
/// `bigEndian`: absent is the process-wide default order, false little endian, true big endian.
/// Counts, lengths, dates and time spans always use the default order.
template <class Block>
class ByteCodec {
 public:
  using Order = std::optional<bool>;

  Block& Write(uint8_t value) { return Put(value, Order()); }
  Block& Write(bool value) { return Put(value, Order()); }
  Block& Write(int16_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(uint16_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(char16_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(int32_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(uint32_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(float value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(int64_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(uint64_t value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(double value, Order bigEndian = {}) { return Put(value, bigEndian); }
  Block& Write(const DateTime& value) { return Put(DateTimeToBinary(value), Order()); }
  Block& Write(TimeSpan value) { return Put(static_cast<int64_t>(value.count()), Order()); }
  /// A counted string: int32 byte count, then the UTF-8 bytes; null is the count -1.
  Block& Write(const std::optional<std::string>& value) {
    return value ? Write(std::string_view(*value)) : Put(int32_t{-1}, Order());
  }
  Block& Write(const std::string& value) { return Write(std::string_view(value)); }
  Block& Write(const char* value) { return Write(std::string_view(value)); }
  Block& Write(std::string_view value) {
    if (value.size() > static_cast<size_t>(INT32_MAX))
      throw ArgumentOutOfRangeException("字符串过长。", "value");
    Put(static_cast<int32_t>(value.size()), Order());
    return Raw(AsBytes(value));
  }
  // Widths of these are ambiguous on the wire; use the fixed-width types.
  Block& Write(char, Order = {}) = delete;
  Block& Write(int8_t, Order = {}) = delete;
  Block& Write(wchar_t, Order = {}) = delete;
  Block& Write(long long, Order = {}) = delete;
  Block& Write(unsigned long long, Order = {}) = delete;

  /// The bytes of `value` without a count.
  Block& WriteString(std::string_view value) { return Raw(AsBytes(value)); }

  /// 0 for null; else 1, the int32 length and the bytes.
  Block& WriteBytesPackage(const std::optional<std::span<const uint8_t>>& value) {
    if (!value) return Write(uint8_t{0});
    if (value->size() > static_cast<size_t>(INT32_MAX))
      throw ArgumentOutOfRangeException("数据过长。", "value");
    Write(uint8_t{1});
    Put(static_cast<int32_t>(value->size()), Order());
    return Raw(*value);
  }
  Block& WriteBytesPackage(std::span<const uint8_t> value) {
    return WriteBytesPackage(std::optional<std::span<const uint8_t>>(value));
  }
  Block& WriteBytesPackage(const std::optional<std::vector<uint8_t>>& value) {
    if (!value) return Write(uint8_t{0});
    return WriteBytesPackage(std::span<const uint8_t>(*value));
  }
  Block& WriteBytesPackage(const std::vector<uint8_t>& value) {
    return WriteBytesPackage(std::span<const uint8_t>(value));
  }

  Block& WriteNull() { return Write(uint8_t{0}); }
  Block& WriteNotNull() { return Write(uint8_t{1}); }
  template <class T>
  Block& WriteIsNull(const T& value) {
    return Write(uint8_t{value ? uint8_t{1} : uint8_t{0}});
  }

  /// The byte at Position; fails at the end of the data (it never returns -1).
  int32_t ReadByte() { return *Self().TakeRaw(1); }
  bool ReadBoolean() { return *Self().TakeRaw(1) != 0; }
  int16_t ReadInt16(Order bigEndian = {}) { return Get<int16_t>(bigEndian); }
  uint16_t ReadUInt16(Order bigEndian = {}) { return Get<uint16_t>(bigEndian); }
  char16_t ReadChar(Order bigEndian = {}) { return Get<char16_t>(bigEndian); }
  int32_t ReadInt32(Order bigEndian = {}) { return Get<int32_t>(bigEndian); }
  uint32_t ReadUInt32(Order bigEndian = {}) { return Get<uint32_t>(bigEndian); }
  float ReadFloat(Order bigEndian = {}) { return Get<float>(bigEndian); }
  int64_t ReadInt64(Order bigEndian = {}) { return Get<int64_t>(bigEndian); }
  uint64_t ReadUInt64(Order bigEndian = {}) { return Get<uint64_t>(bigEndian); }
  double ReadDouble(Order bigEndian = {}) { return Get<double>(bigEndian); }
  DateTime ReadDateTime() { return DateTimeFromBinary(Get<int64_t>(Order())); }
  TimeSpan ReadTimeSpan() { return TimeSpan(Get<int64_t>(Order())); }

  /// A counted string; any negative count is null. Invalid UTF-8 reads as U+FFFD.
  std::optional<std::string> ReadString() {
    int32_t count = Get<int32_t>(Order());
    if (count < 0) return std::nullopt;
    const uint8_t* bytes = Self().TakeRaw(count);
    return Utf8::Decode(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
  }

  std::optional<std::vector<uint8_t>> ReadBytesPackage() {
    int64_t position = 0;
    int32_t length = 0;
    if (!TryReadBytesPackageInfo(position, length)) return std::nullopt;
    const uint8_t* bytes = Self().TakeRaw(length);
    return std::vector<uint8_t>(bytes, bytes + length);
  }

  /// Reads a bytes-package header. True, with the data's position and length, when a package is
  /// present; Position is then at its first data byte. Fails before returning a length that is
  /// negative or longer than the bytes left.
  bool TryReadBytesPackageInfo(int64_t& position, int32_t& length) {
    position = 0;
    length = 0;
    if (ReadByte() == 0) return false;
    int32_t stated = Get<int32_t>(Order());
    Self().CheckReadable(stated);
    position = Self().Position();
    length = stated;
    return true;
  }

  /// True for a null marker (0), false for a present one (1); FormatException for anything else.
  bool ReadIsNull() {
    uint8_t marker = ReadByte();
    if (marker == 0) return true;
    if (marker == 1) return false;
    throw FormatException(kNullMarkerText);
  }

 private:
  Block& Self() { return static_cast<Block&>(*this); }
  static std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
  static const CorvaneBitConverter& Converter(Order bigEndian) {
    if (!bigEndian) return CorvaneBitConverter::Default();
    return *bigEndian ? CorvaneBitConverter::BigEndian() : CorvaneBitConverter::LittleEndian();
  }
  Block& Raw(std::span<const uint8_t> bytes) {
    Self().WriteRaw(bytes);
    return Self();
  }
  template <class T>
  Block& Put(T value, Order bigEndian) {
    uint8_t bytes[sizeof(T)];
    Converter(bigEndian).Put(value, bytes);
    return Raw(bytes);
  }
  template <class T>
  T Get(Order bigEndian) {
    return Converter(bigEndian).template Get<T>(Self().TakeRaw(sizeof(T)));
  }
};

}  // namespace Corvane
