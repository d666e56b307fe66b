#pragma once
// The record and type codes of the binary object stream format, and what the writer and reader of
// SystemBinaryFormatter share. Internal to the formatter.

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/core/TypeInfo.h>

namespace Corvane::SystemBinary {

enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
};

enum class BinaryArrayType : uint8_t { Single = 0, Jagged = 1, Rectangular = 2, SingleOffset = 3 };

inline constexpr int32_t kMajorVersion = 1;
inline constexpr int32_t kMinorVersion = 0;
inline constexpr int32_t kRootId = 1;
inline constexpr int32_t kHeaderId = -1;
inline constexpr const char* kBoxedValue = "m_value";
inline constexpr const char* kEnumValue = "value__";
inline constexpr const char* kTimeSpanTicks = "_ticks";
inline constexpr const char* kDateTicks = "ticks";
inline constexpr const char* kDateData = "dateData";
inline constexpr int kKindShift = 62;
inline constexpr uint64_t kTicksMask = (uint64_t{1} << kKindShift) - 1;

/// The primitive code of a kind that travels as one (Bool to Float64 but enumerations, DateTime,
/// TimeSpan); null for the others.
std::optional<PrimitiveType> PrimitiveOf(TypeKind kind);
/// The kind of a primitive code; null for Decimal and codes that are not primitives.
std::optional<TypeKind> KindOf(PrimitiveType primitive);
/// "System.Int32" and so on.
std::string SystemName(PrimitiveType primitive);

}  // namespace Corvane::SystemBinary
