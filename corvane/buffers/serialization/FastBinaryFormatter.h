#pragma once
// FastBinary: the system's compact binary object format. A frame is the byte 0x01 and one value;
// a value is an int32 payload length L (default byte order) and L payload bytes, L = 0 meaning
// null or empty. No type tags travel: the reader decodes each payload by the type it expects
// there, from the type's description. Objects are lists of named members (a one-byte name
// length, the UTF-8 name, the value); members unknown to the reader are skipped.
//
// Widths follow the declared C++ type: int8 takes 2 bytes, enumerations over uint8, int16 and
// int32 take 1, 2 and 4 bytes, any other enumeration 8; dates are their ticks and come back with
// an unspecified kind. Time spans and other structures without members travel empty and come back
// as their default value. The empty string, the empty byte array and an object without members
// read back as null (an empty value where the declared type cannot be null).
//
// Reading never leaves a payload's bounds, refuses counts larger than the bytes that could hold
// them, and stops at a fixed nesting depth, so hostile input costs an exception, not memory.
// Safe from any thread.

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/serialization/FastBinaryConverter.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

class FastBinaryFormatter {
 public:
  /// Deeper nesting than this fails, in writing (cyclic objects) and in reading.
  static constexpr int kMaxDepth = 128;

  /// Writes the frame of `graph` into `block` from its first byte and cuts Length at its end.
  template <class T>
  static void Serialize(ByteBlock& block, const T& graph) {
    Serialize(block, TypeOf<T>(), &graph);
  }
  static void Serialize(ByteBlock& block, const TypeInfo& type, const void* graph);

  /// Reads the frame at `offset` of `data` into `target`, an object of `type`.
  static void Deserialize(std::span<const uint8_t> data, int64_t offset, const TypeInfo& type, void* target);
  /// Reads the frame at `offset` of `data` as a boxed value of `type`.
  static Value Deserialize(std::span<const uint8_t> data, int64_t offset, const TypeInfo& type);
  template <class T>
  static T Deserialize(std::span<const uint8_t> data, int64_t offset = 0) {
    T value{};
    Deserialize(data, offset, TypeOf<T>(), &value);
    return value;
  }

  /// Writes one value (length and payload) at the block's Position; returns the bytes written.
  static int32_t WriteValue(ByteBlock& block, const TypeInfo& type, const void* value);
  /// Reads one value of `type` from `data`, which holds exactly that value (length and payload).
  static void ReadValue(std::span<const uint8_t> data, const TypeInfo& type, void* target);

  /// Registers a converter for `type`; ignored when the type was already used or registered.
  static void AddFastBinaryConverter(const TypeInfo& type,
                                     std::shared_ptr<const IFastBinaryConverter> converter);
  template <class T>
  static void AddFastBinaryConverter(std::shared_ptr<const IFastBinaryConverter> converter) {
    AddFastBinaryConverter(TypeOf<T>(), std::move(converter));
  }
  template <class T, class TConverter>
  static void AddFastBinaryConverter() {
    AddFastBinaryConverter(TypeOf<T>(), std::make_shared<const TConverter>());
  }
};

}  // namespace Corvane
