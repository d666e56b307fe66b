#pragma once

#include <corvane/core/Attribute.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Marks a field or property of reference kind (a string, a list, a shared_ptr...) as one that may
/// hold null, for generated client code: `type.Field("Note", &T::Note).With(NullableAttribute{})`.
struct NullableAttribute : Attribute {};

/// The type a parameter passes; the same for in, ref and out parameters. Descriptions never
/// describe a reference type, so the TypeInfo form returns `type` itself.
const TypeInfo& GetRefOutType(const ParameterInfo& parameter);
const TypeInfo& GetRefOutType(const TypeInfo& type);

/// A boxed default instance of a value type (zero, an empty optional, a default structure); null
/// for every other type. NotSupportedException for a value type without default construction.
Value GetDefault(const TypeInfo& targetType);

/// A static class: described abstract and sealed.
bool IsStatic(const TypeInfo& targetType);

/// A structure: a value type that is neither primitive, a class nor an enumeration (dates, time
/// spans, optionals, value tuples and described structures).
bool IsStruct(const TypeInfo& targetType);

/// The optional wrapper of a value (std::optional<T>).
bool IsNullableType(const TypeInfo& theType);
/// True when the member carries NullableAttribute or its type is an optional.
bool IsNullableType(const MemberInfo& member);

/// A value tuple (std::tuple): a generic value type whose full name begins with "System.ValueTuple".
bool IsValueTuple(const TypeInfo& theType);

}  // namespace Corvane
