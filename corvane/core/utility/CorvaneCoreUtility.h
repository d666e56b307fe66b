#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// The descriptions that serializers and mappers compare runtime types against, and one shared
/// empty byte array to hand out instead of new ones. Families without one description (lists,
/// arrays, dictionaries, optionals) are told by TypeInfo::Kind().
class CorvaneCoreUtility {
 public:
  static const TypeInfo& StringType() { return TypeOf<std::string>(); }
  static const TypeInfo& ByteType() { return TypeOf<uint8_t>(); }
  static const TypeInfo& SByteType() { return TypeOf<int8_t>(); }
  static const TypeInfo& ShortType() { return TypeOf<int16_t>(); }
  static const TypeInfo& UShortType() { return TypeOf<uint16_t>(); }
  static const TypeInfo& IntType() { return TypeOf<int32_t>(); }
  static const TypeInfo& UIntType() { return TypeOf<uint32_t>(); }
  static const TypeInfo& LongType() { return TypeOf<int64_t>(); }
  static const TypeInfo& ULongType() { return TypeOf<uint64_t>(); }
  static const TypeInfo& BoolType() { return TypeOf<bool>(); }
  static const TypeInfo& CharType() { return TypeOf<char16_t>(); }
  static const TypeInfo& FloatType() { return TypeOf<float>(); }
  static const TypeInfo& DoubleType() { return TypeOf<double>(); }
  static const TypeInfo& DateTimeType() { return TypeOf<DateTime>(); }
  static const TypeInfo& BytesType() { return TypeOf<std::vector<uint8_t>>(); }
  /// The description of a boxed value of any type.
  static const TypeInfo& ObjType() { return TypeOf<Value>(); }

  /// One empty byte array for the whole process.
  static const std::vector<uint8_t>& ZeroBytes() {
    static const auto* empty = new std::vector<uint8_t>();
    return *empty;
  }
};

}  // namespace Corvane
