/*
 * Translates between type kinds, the primitive codes of the stream and the system class names of
 * boxed primitives. PrimitiveOf holds the pairs and KindOf searches them backwards, so the two
 * directions agree, while SystemName supplies the names that the reader compares and puts in its
 * messages.
 */
#include <corvane/buffers/serialization/SystemBinaryRecords.h>

namespace Corvane::SystemBinary {

// An empty result means that the kind is no primitive of the stream. The reader uses this to tell
// a boxed primitive from a described class.
std::optional<PrimitiveType> PrimitiveOf(TypeKind kind) {
  switch (kind) {
    case TypeKind::Bool:
      return PrimitiveType::Boolean;
    case TypeKind::Char:
      return PrimitiveType::Char;
    case TypeKind::Int8:
      return PrimitiveType::SByte;
    case TypeKind::UInt8:
      return PrimitiveType::Byte;
    case TypeKind::Int16:
      return PrimitiveType::Int16;
    case TypeKind::UInt16:
      return PrimitiveType::UInt16;
    case TypeKind::Int32:
      return PrimitiveType::Int32;
    case TypeKind::UInt32:
      return PrimitiveType::UInt32;
    case TypeKind::Int64:
      return PrimitiveType::Int64;
    case TypeKind::UInt64:
      return PrimitiveType::UInt64;
    case TypeKind::Float32:
      return PrimitiveType::Single;
    case TypeKind::Float64:
      return PrimitiveType::Double;
    case TypeKind::DateTime:
      return PrimitiveType::DateTime;
    case TypeKind::TimeSpan:
      return PrimitiveType::TimeSpan;
    default:
      return std::nullopt;
  }
}

// Tries each kind until PrimitiveOf gives the wanted code: for Int16 the fifth entry matches.
// Decimal and unknown codes match nothing, so the result is empty. A kind added to PrimitiveOf
// must be added to this list too, or its code is taken as unknown.
std::optional<TypeKind> KindOf(PrimitiveType primitive) {
  constexpr TypeKind kKinds[] = {TypeKind::Bool,     TypeKind::Char,    TypeKind::Int8,    TypeKind::UInt8,
                                 TypeKind::Int16,    TypeKind::UInt16,  TypeKind::Int32,   TypeKind::UInt32,
                                 TypeKind::Int64,    TypeKind::UInt64,  TypeKind::Float32, TypeKind::Float64,
                                 TypeKind::DateTime, TypeKind::TimeSpan};
  for (TypeKind kind : kKinds) {
    if (PrimitiveOf(kind) == primitive) return kind;
  }
  return std::nullopt;
}

std::string SystemName(PrimitiveType primitive) {
  switch (primitive) {
    case PrimitiveType::Boolean:
      return "System.Boolean";
    case PrimitiveType::Byte:
      return "System.Byte";
    case PrimitiveType::Char:
      return "System.Char";
    case PrimitiveType::Decimal:
      return "System.Decimal";
    case PrimitiveType::Double:
      return "System.Double";
    case PrimitiveType::Int16:
      return "System.Int16";
    case PrimitiveType::Int32:
      return "System.Int32";
    case PrimitiveType::Int64:
      return "System.Int64";
    case PrimitiveType::SByte:
      return "System.SByte";
    case PrimitiveType::Single:
      return "System.Single";
    case PrimitiveType::TimeSpan:
      return "System.TimeSpan";
    case PrimitiveType::DateTime:
      return "System.DateTime";
    case PrimitiveType::UInt16:
      return "System.UInt16";
    case PrimitiveType::UInt32:
      return "System.UInt32";
    case PrimitiveType::UInt64:
      return "System.UInt64";
  }
  // Reached only by a code outside the enumerators above, since each of them returns its own name.
  return "System.Object";
}

}  // namespace Corvane::SystemBinary
