/*
 * Gives type descriptions their run-time behaviour: reading and writing members through untyped
 * pointers, finding members by name, boxing values, and finishing a description while it is built.
 * Member access goes through std::function accessors, and a field's address accessor takes
 * precedence over a getter or setter. Boxed access is layered on the raw Get and SetMove. Name and
 * CompleteDescription change a TypeInfo, while the other TypeInfo functions only read it.
 */
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

MemberInfo::MemberInfo(std::string name, TypeRef type, TypeRef declaringType, AddressFn address, GetFn get,
                       SetFn set)
    : m_name(std::move(name)),
      m_type(type),
      m_declaringType(declaringType),
      m_address(std::move(address)),
      m_get(std::move(get)),
      m_set(std::move(set)) {}

void MemberInfo::Get(const void* instance, void* out) const {
  // The lifetime operation assigns rather than constructs, so `out` must already hold a live
  // object of Type().
  if (m_address) {
    Type().Lifetime().CopyAssign(out, Address(instance));
  } else if (m_get) {
    m_get(instance, out);
  } else {
    throw NotSupportedException();
  }
}

void MemberInfo::SetMove(void* instance, void* value) const {
  if (m_address) {
    Type().Lifetime().MoveAssign(Address(instance), value);
  } else if (m_set) {
    m_set(instance, value);
  } else {
    throw NotSupportedException(m_name + "不允许赋值");
  }
}

Value MemberInfo::GetValue(const void* instance) const {
  // The default box supplies the constructed object that Get assigns into, so a type that cannot
  // be boxed throws here, before the member is read.
  Value value = Type().CreateValue();
  Get(instance, value.Data());
  return value;
}

void MemberInfo::SetValue(void* instance, const Value& value) const {
  const TypeInfo& type = Type();
  // A null box carries no type, so it skips the check below and resets the member to its type's
  // default.
  if (value.IsNull()) {
    Value empty = type.CreateValue();
    SetMove(instance, empty.Data());
    return;
  }
  // Types are compared by address with no conversion: a boxed Int32 is refused for an Int64
  // member, as is a derived type for its base.
  if (value.Type() != &type) {
    throw InvalidCastException("无法将类型“" + value.Type()->FullName() + "”的值赋给类型为“" +
                               type.FullName() + "”的成员“" + m_name + "”。");
  }
  // SetMove may empty its source, so a copy keeps the caller's const box intact.
  Value copy = value;
  SetMove(instance, copy.Data());
}

MemberInfo MemberInfo::Rebased(void* (*upcast)(void*)) const {
  MemberInfo rebased = *this;
  // Only accessors that exist are wrapped. Wrapping an empty one would yield a non-empty function,
  // making IsField, CanRead or CanWrite wrongly true.
  if (m_address) {
    rebased.m_address = [address = m_address, upcast](void* instance) { return address(upcast(instance)); };
  }
  if (m_get) {
    rebased.m_get = [get = m_get, upcast](const void* instance, void* out) {
      get(upcast(const_cast<void*>(instance)), out);
    };
  }
  if (m_set) {
    rebased.m_set = [set = m_set, upcast](void* instance, void* value) { set(upcast(instance), value); };
  }
  return rebased;
}

MethodInfo::MethodInfo(std::string name, TypeRef declaringType, bool isStatic, TypeRef returnType,
                       std::vector<ParameterInfo> parameters, InvokeFn invoke)
    : m_name(std::move(name)),
      m_declaringType(declaringType),
      m_static(isStatic),
      m_returnType(returnType),
      m_parameters(std::move(parameters)),
      m_invoke(std::move(invoke)) {}

Value MethodInfo::Invoke(void* instance, std::span<Value> args) const {
  return m_invoke(instance, args);
}

bool TypeInfo::IsValueType() const {
  switch (m_kind) {
    case TypeKind::Void:
    case TypeKind::String:
    case TypeKind::Bytes:
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Dictionary:
    case TypeKind::Pointer:
    case TypeKind::Task:
    case TypeKind::Object:
    case TypeKind::Class:
      return false;
    // A kind added to the enumeration counts as a value type unless it is listed above.
    default:
      return true;
  }
}

std::vector<const TypeInfo*> TypeInfo::GenericArguments() const {
  std::vector<const TypeInfo*> arguments;
  arguments.reserve(m_genericArguments.size());
  for (TypeRef argument : m_genericArguments) arguments.push_back(&argument());
  return arguments;
}

namespace {

// Returns the first match, as a pointer into the vector. Inherited members are appended after the
// type's own, so a redeclared name hides the base's.
const MemberInfo* FindByName(const std::vector<MemberInfo>& members, std::string_view name) {
  for (const auto& member : members) {
    if (member.Name() == name) return &member;
  }
  return nullptr;
}

}  // namespace

const MemberInfo* TypeInfo::FindField(std::string_view name) const {
  return FindByName(m_fields, name);
}

const MemberInfo* TypeInfo::FindProperty(std::string_view name) const {
  return FindByName(m_properties, name);
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
  // CompleteDescription appends no base methods to this list, unlike fields and properties. Among
  // overloads, the first one listed wins.
  for (const auto& method : m_methods) {
    if (method.Name() == name) return &method;
  }
  return nullptr;
}

int64_t TypeInfo::ToInt64(const void* instance) const {
  if (!m_toInt64) throw InvalidCastException("类型“" + FullName() + "”不是整数或枚举。");
  return m_toInt64(instance);
}

void TypeInfo::FromInt64(void* instance, int64_t value) const {
  if (!m_fromInt64) throw InvalidCastException("类型“" + FullName() + "”不是整数或枚举。");
  m_fromInt64(instance, value);
}

Value TypeInfo::CreateValue() const {
  if (!m_lifetime.MakeValue) throw NotSupportedException("类型“" + FullName() + "”无法装箱。");
  return m_lifetime.MakeValue();
}

std::string Value::CastMessage(const TypeInfo& wanted) const {
  std::string held = m_type ? m_type->FullName() : "null";
  return "无法将类型“" + held + "”的对象转换为类型“" + wanted.FullName() + "”。";
}

namespace detail {

void Name(TypeInfo& info, std::string space, std::string name) {
  info.m_namespace = std::move(space);
  info.m_name = std::move(name);
  // Built from the members because the parameters have been moved from. "System" and "Int32" give
  // "System.Int32"; an empty namespace adds no dot.
  info.m_fullName = info.m_namespace.empty() ? info.m_name : info.m_namespace + "." + info.m_name;
}

void CompleteDescription(TypeInfo& info) {
  if (info.m_base == nullptr) return;
  const TypeInfo& base = info.m_base();
  // One level is enough when the base is itself complete: for C deriving from B deriving from A,
  // B's list already holds A's fields, and the wrapped upcasts chain C to B to A. A second run on
  // the same description would append everything twice.
  for (const auto& field : base.Fields()) info.m_fields.push_back(field.Rebased(info.m_upcast));
  for (const auto& property : base.Properties()) info.m_properties.push_back(property.Rebased(info.m_upcast));
}

std::string ArgumentMismatchText(const std::string& method, size_t index, const TypeInfo& wanted,
                                 const TypeInfo* given) {
  std::string held = given ? given->FullName() : "null";
  // `index` counts from zero but the message from one, so index 0 is reported as parameter 1.
  return "方法“" + method + "”的第" + std::to_string(index + 1) + "个参数需要类型“" + wanted.FullName() +
         "”，而给出的是“" + held + "”。";
}

std::string ArgumentCountText(const std::string& method, size_t expected, size_t given) {
  return "方法“" + method + "”需要" + std::to_string(expected) + "个参数，而给出了" + std::to_string(given) +
         "个。";
}

}  // namespace detail

}  // namespace Corvane
