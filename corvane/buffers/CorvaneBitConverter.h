#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include <corvane/core/Exceptions.h>

namespace Corvane {

enum class EndianType : int32_t { Little = 0, Big = 1 };

/// Turns numbers, UTF-16 code units and booleans into their fixed-width bytes in one byte order,
/// and back. Instances are immutable; use them from any thread.
class CorvaneBitConverter {
 public:
  explicit constexpr CorvaneBitConverter(EndianType endianType) : m_endianType(endianType) {}

  static const CorvaneBitConverter& BigEndian();
  static const CorvaneBitConverter& LittleEndian();
  /// The process-wide default order, little endian unless DefaultEndianType was changed.
  static const CorvaneBitConverter& Default() { return *DefaultSlot().load(std::memory_order_acquire); }
  static EndianType DefaultEndianType() { return DefaultType().load(std::memory_order_acquire); }
  /// Stores the order; Big and Little also switch Default, any other value leaves it as it is.
  static void SetDefaultEndianType(EndianType type);

  EndianType GetEndianType() const { return m_endianType; }
  /// True when values are stored in host order (little endian), so they copy without reversal.
  bool IsSameOfSet() const { return m_endianType == EndianType::Little; }

  template <class T>
  requires std::is_arithmetic_v<T> || std::is_same_v<T, char16_t> std::vector<uint8_t> GetBytes(T value)
  const {
    std::vector<uint8_t> bytes(sizeof(T));
    Put(value, bytes.data());
    return bytes;
  }

  /// Writes the bytes of `value` at `target`, which has room for sizeof(T) bytes.
  template <class T>
  void Put(T value, uint8_t* target) const {
    if constexpr (std::is_same_v<T, bool>) {
      *target = value ? 1 : 0;
    } else {
      std::memcpy(target, &value, sizeof(T));
      if (!IsSameOfSet()) Reverse(target, sizeof(T));
    }
  }

  /// Reads a T from `buffer` at `offset`; ArgumentException when the bytes are not all there.
  template <class T>
  T To(std::span<const uint8_t> buffer, int64_t offset) const {
    if (offset < 0 || offset > static_cast<int64_t>(buffer.size()) ||
        static_cast<int64_t>(buffer.size()) - offset < static_cast<int64_t>(sizeof(T))) {
      throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
    }
    return Get<T>(buffer.data() + offset);
  }

  /// Reads a T from `source`, which holds at least sizeof(T) bytes.
  template <class T>
  T Get(const uint8_t* source) const {
    if constexpr (std::is_same_v<T, bool>) {
      return *source != 0;
    } else {
      uint8_t bytes[sizeof(T)];
      std::memcpy(bytes, source, sizeof(T));
      if (!IsSameOfSet()) Reverse(bytes, sizeof(T));
      T value;
      std::memcpy(&value, bytes, sizeof(T));
      return value;
    }
  }

  bool ToBoolean(std::span<const uint8_t> b, int64_t o) const { return To<bool>(b, o); }
  char16_t ToChar(std::span<const uint8_t> b, int64_t o) const { return To<char16_t>(b, o); }
  int16_t ToInt16(std::span<const uint8_t> b, int64_t o) const { return To<int16_t>(b, o); }
  uint16_t ToUInt16(std::span<const uint8_t> b, int64_t o) const { return To<uint16_t>(b, o); }
  int32_t ToInt32(std::span<const uint8_t> b, int64_t o) const { return To<int32_t>(b, o); }
  uint32_t ToUInt32(std::span<const uint8_t> b, int64_t o) const { return To<uint32_t>(b, o); }
  float ToSingle(std::span<const uint8_t> b, int64_t o) const { return To<float>(b, o); }
  int64_t ToInt64(std::span<const uint8_t> b, int64_t o) const { return To<int64_t>(b, o); }
  uint64_t ToUInt64(std::span<const uint8_t> b, int64_t o) const { return To<uint64_t>(b, o); }
  double ToDouble(std::span<const uint8_t> b, int64_t o) const { return To<double>(b, o); }

 private:
  static void Reverse(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count / 2; ++i) std::swap(bytes[i], bytes[count - 1 - i]);
  }
  static std::atomic<const CorvaneBitConverter*>& DefaultSlot();
  static std::atomic<EndianType>& DefaultType();

  EndianType m_endianType;
};

}  // namespace Corvane
