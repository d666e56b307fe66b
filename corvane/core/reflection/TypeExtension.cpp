#include <corvane/core/reflection/TypeExtension.h>

#include <string_view>

namespace Corvane {

namespace {
constexpr std::string_view kValueTupleName = "System.ValueTuple";
}  // namespace

const TypeInfo& GetRefOutType(const ParameterInfo& parameter) {
  return parameter.Type();
}

const TypeInfo& GetRefOutType(const TypeInfo& type) {
  return type;
}

Value GetDefault(const TypeInfo& targetType) {
  return targetType.IsValueType() ? targetType.CreateValue() : Value();
}

bool IsStatic(const TypeInfo& targetType) {
  return targetType.IsAbstract() && targetType.IsSealed();
}

bool IsStruct(const TypeInfo& targetType) {
  if (targetType.IsPrimitive() || targetType.IsClass() || targetType.IsEnum()) return false;
  return targetType.IsValueType();
}

bool IsNullableType(const TypeInfo& theType) {
  return theType.Kind() == TypeKind::Optional;
}

bool IsNullableType(const MemberInfo& member) {
  return member.Attributes().Has<NullableAttribute>() || IsNullableType(member.Type());
}

bool IsValueTuple(const TypeInfo& theType) {
  return theType.IsValueType() && theType.IsGeneric() && theType.FullName().starts_with(kValueTupleName);
}

}  // namespace Corvane
