#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/core/Attribute.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

class ByteBlock;

/// Writes and reads the FastBinary payload of one type in its own form.
class IFastBinaryConverter {
 public:
  virtual ~IFastBinaryConverter() = default;
  /// Decodes `payload` (exactly the value's bytes) into `target`, an object of the converted type.
  virtual void Read(std::span<const uint8_t> payload, void* target) const = 0;
  /// Writes the payload of `value` at the block's Position; returns the bytes written.
  virtual int32_t Write(ByteBlock& block, const void* value) const = 0;
};

/// Typed base of converters for T.
template <class T>
class FastBinaryConverter : public IFastBinaryConverter {
 public:
  void Read(std::span<const uint8_t> payload, void* target) const final {
    *static_cast<T*>(target) = Read(payload);
  }
  int32_t Write(ByteBlock& block, const void* value) const final {
    return Write(block, *static_cast<const T*>(value));
  }
  virtual T Read(std::span<const uint8_t> payload) const = 0;
  virtual int32_t Write(ByteBlock& block, const T& value) const = 0;
};

/// On a type: its FastBinary payload is written and read by `Converter`, made when the type is
/// first serialized.
struct FastConverterAttribute : Attribute {
  explicit FastConverterAttribute(std::shared_ptr<const IFastBinaryConverter> converter)
      : Converter(std::move(converter)) {}
  std::shared_ptr<const IFastBinaryConverter> Converter;
};

/// On a property: serialized whatever its accessors.
struct FastSerializedAttribute : Attribute {};

/// On a field or property: never serialized (unless the property also carries FastSerialized).
struct FastNonSerializedAttribute : Attribute {};

}  // namespace Corvane
