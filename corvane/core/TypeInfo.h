#pragma once
// Type descriptions: the only reflection in the system. Every type that takes part in
// serialization, plugins, RPC, the message bus or mapping has one TypeInfo, produced once by
// TypeOf<T>() from the type's Describe function (see TypeBuilder.h). The serializers, the method
// registry and the web dialects walk a description over a typed pointer (`const TypeInfo&` plus
// `void*`), so reading a member allocates nothing. Descriptions are immutable and live for the
// process; use them from any thread.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <corvane/core/Attribute.h>

namespace Corvane {

class TypeInfo;
class Value;
template <class T>
class Task;

namespace detail {
template <class T>
const TypeInfo* BuildDescription();
void CompleteDescription(TypeInfo& info);
void Name(TypeInfo& info, std::string space, std::string name);
}  // namespace detail

/// Resolves a description when first needed, so that types may refer to themselves.
using TypeRef = const TypeInfo& (*)();

enum class TypeKind : uint8_t {
  Void,
  Bool,
  Char,  // a UTF-16 code unit (char16_t)
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Float32,
  Float64,
  String,
  DateTime,
  TimeSpan,
  Enum,
  Bytes,       // std::vector<uint8_t>
  List,        // a growable sequence
  Array,       // a sequence of fixed length
  Dictionary,  // a map with unique keys
  Optional,    // std::optional<T>: a nullable value
  Pointer,     // std::shared_ptr<T>: a nullable reference
  Task,        // Task<T>
  Object,      // a boxed Value of any type
  Class,
  Struct,
};

/// Operations on a List or Array value. Elements are of the type's ElementType().
struct ListOps {
  size_t (*Count)(const void* list);
  void (*ForEach)(const void* list, void* context, void (*visit)(void* context, const void* element));
  /// Appends a default element and returns it. Null for arrays.
  void* (*Append)(void* list);
  /// The element at `index` < Count.
  void* (*At)(void* list, size_t index);
  void (*Clear)(void* list);
  void (*Reserve)(void* list, size_t count);
};

/// Operations on a Dictionary value, of KeyType() to MappedType().
struct MapOps {
  size_t (*Count)(const void* map);
  void (*ForEach)(const void* map, void* context,
                  void (*visit)(void* context, const void* key, const void* value));
  /// Fills a default key and value through `fill`, then inserts them; false when the key was present.
  bool (*Emplace)(void* map, void* context, void (*fill)(void* context, void* key, void* value));
  void (*Clear)(void* map);
};

/// Operations on an Optional or Pointer value, holding an ElementType() or nothing.
struct OptionalOps {
  bool (*HasValue)(const void* optional);
  const void* (*Get)(const void* optional);
  /// Makes the optional hold a default value and returns it.
  void* (*Emplace)(void* optional);
  void (*Reset)(void* optional);
};

/// Operations on a Task value: a Task<T> of ElementType(), or a Task<void>. An empty task handle
/// throws InvalidOperationException.
struct TaskOps {
  /// Runs `continuation` once the task completes, on the completing thread (at once when it has).
  void (*OnCompleted)(const void* task, std::function<void()> continuation);
  /// Waits, then returns the boxed result (null for Task<void>) or rethrows the task's failure.
  Value (*Result)(const void* task);
};

struct EnumMember {
  std::string Name;
  int64_t Value = 0;
  /// Attributes of this member, such as its description text.
  AttributeList Attributes;
};

/// A field (a data member) or a property (a getter and optional setter) of a described type.
class MemberInfo {
 public:
  using AddressFn = std::function<void*(void* instance)>;
  using GetFn = std::function<void(const void* instance, void* out)>;
  using SetFn = std::function<void(void* instance, void* value)>;

  MemberInfo(std::string name, TypeRef type, TypeRef declaringType, AddressFn address, GetFn get, SetFn set);

  const std::string& Name() const { return m_name; }
  const TypeInfo& Type() const { return m_type(); }
  const TypeInfo& DeclaringType() const { return m_declaringType(); }
  bool IsField() const { return static_cast<bool>(m_address); }
  bool CanRead() const { return IsField() || static_cast<bool>(m_get); }
  bool CanWrite() const { return IsField() || static_cast<bool>(m_set); }
  const AttributeList& Attributes() const { return m_attributes; }
  AttributeList& MutableAttributes() { return m_attributes; }

  /// The member inside `instance` for a field; null for a property.
  void* Address(void* instance) const { return m_address ? m_address(instance) : nullptr; }
  const void* Address(const void* instance) const {
    return m_address ? m_address(const_cast<void*>(instance)) : nullptr;
  }
  /// Copies the member's value into `out`, an object of Type(). Throws NotSupportedException
  /// for a property without getter.
  void Get(const void* instance, void* out) const;
  /// Moves `value`, an object of Type(), into the member. Throws NotSupportedException for a
  /// property without setter.
  void SetMove(void* instance, void* value) const;

  Value GetValue(const void* instance) const;
  /// Assigns a boxed value; InvalidCastException when it holds another type.
  void SetValue(void* instance, const Value& value) const;

  /// The same member reached through a derived type, `upcast` turning its pointer into ours.
  MemberInfo Rebased(void* (*upcast)(void*)) const;

 private:
  std::string m_name;
  TypeRef m_type;
  TypeRef m_declaringType;
  AddressFn m_address;
  GetFn m_get;
  SetFn m_set;
  AttributeList m_attributes;
};

enum class ParameterMode : uint8_t { In = 0, Ref = 1, Out = 2 };

struct ParameterInfo {
  std::string Name;
  TypeRef TypeFn = nullptr;
  /// Ref and Out parameters receive the value the method leaves in them.
  ParameterMode Mode = ParameterMode::In;
  std::shared_ptr<const Value> DefaultValue;  // null when the parameter has no default
  AttributeList Attributes;

  const TypeInfo& Type() const { return TypeFn(); }
  bool IsByRef() const { return Mode != ParameterMode::In; }
};

/// A method of a described type.
class MethodInfo {
 public:
  /// Calls the method on `instance` (ignored when static) with one argument per parameter; writes
  /// the values left in by-reference parameters back into `args`.
  using InvokeFn = std::function<Value(void* instance, std::span<Value> args)>;

  MethodInfo(std::string name, TypeRef declaringType, bool isStatic, TypeRef returnType,
             std::vector<ParameterInfo> parameters, InvokeFn invoke);

  const std::string& Name() const { return m_name; }
  const TypeInfo& DeclaringType() const { return m_declaringType(); }
  bool IsStatic() const { return m_static; }
  const TypeInfo& ReturnType() const { return m_returnType(); }
  const std::vector<ParameterInfo>& Parameters() const { return m_parameters; }
  std::vector<ParameterInfo>& MutableParameters() { return m_parameters; }
  const AttributeList& Attributes() const { return m_attributes; }
  AttributeList& MutableAttributes() { return m_attributes; }

  /// Plain invocation. A missing argument, a wrong count or an argument of another type throws
  /// ArgumentException; an exception thrown by the method itself arrives as a
  /// TargetInvocationException whose Inner() is that exception. A null argument for a value
  /// parameter passes the type's default.
  Value Invoke(void* instance, std::span<Value> args) const;

 private:
  std::string m_name;
  TypeRef m_declaringType;
  bool m_static;
  TypeRef m_returnType;
  std::vector<ParameterInfo> m_parameters;
  InvokeFn m_invoke;
  AttributeList m_attributes;
};

/// The lifetime operations of a type, on raw storage of Size() bytes and Alignment().
struct TypeLifetime {
  size_t Size = 0;
  size_t Alignment = 1;
  void (*Construct)(void* at) = nullptr;  // null when the type has no default construction
  void (*Destroy)(void* at) = nullptr;
  void (*CopyAssign)(void* target, const void* source) = nullptr;
  void (*MoveAssign)(void* target, void* source) = nullptr;
  /// A boxed default instance; null when the type cannot be boxed.
  Value (*MakeValue)() = nullptr;
  /// The object inside a std::any that holds this type.
  void* (*Unbox)(std::any& box) = nullptr;
};

class TypeInfo {
 public:
  /// Short name: "Int32", "List`1", "Calculator". A Pointer has the name of what it points to.
  const std::string& Name() const { return IsPointer() ? m_element().Name() : m_name; }
  /// Namespace-qualified name: "System.Int32", "Demo.Calculator" (the short name without one).
  const std::string& FullName() const { return IsPointer() ? m_element().FullName() : m_fullName; }
  const std::string& Namespace() const { return IsPointer() ? m_element().Namespace() : m_namespace; }
  TypeKind Kind() const { return m_kind; }

  bool IsPrimitive() const { return m_kind >= TypeKind::Bool && m_kind <= TypeKind::Float64; }
  bool IsEnum() const { return m_kind == TypeKind::Enum; }
  bool IsPointer() const { return m_kind == TypeKind::Pointer; }
  /// Values that cannot be null: primitives, dates, spans, enumerations, structures, optionals.
  bool IsValueType() const;
  bool IsClass() const { return !IsValueType() && m_kind != TypeKind::Void; }
  bool IsAbstract() const { return m_abstract; }
  /// A class that cannot be derived from (final); a static class is abstract and sealed.
  bool IsSealed() const { return m_sealed; }
  bool IsGeneric() const { return !m_genericArguments.empty(); }

  /// Element of a List, Array, Optional, Pointer or Task; the underlying integer of an Enum.
  const TypeInfo* ElementType() const { return m_element ? &m_element() : nullptr; }
  const TypeInfo* KeyType() const { return m_key ? &m_key() : nullptr; }
  const TypeInfo* MappedType() const { return m_mapped ? &m_mapped() : nullptr; }
  const TypeInfo* BaseType() const { return m_base ? &m_base() : nullptr; }
  /// `instance`, an object of this type, as a pointer to its BaseType() part; null without a base.
  void* ToBase(void* instance) const { return m_upcast ? m_upcast(instance) : nullptr; }
  std::vector<const TypeInfo*> GenericArguments() const;

  /// Fields declared by the type itself first, then those of each base in turn, each group in
  /// declaration order. Properties likewise.
  const std::vector<MemberInfo>& Fields() const { return m_fields; }
  const std::vector<MemberInfo>& Properties() const { return m_properties; }
  const MemberInfo* FindField(std::string_view name) const;
  const MemberInfo* FindProperty(std::string_view name) const;
  const std::vector<MethodInfo>& Methods() const { return m_methods; }
  /// The first method of this name, or null.
  const MethodInfo* FindMethod(std::string_view name) const;
  const std::vector<EnumMember>& EnumMembers() const { return m_enumMembers; }
  const AttributeList& Attributes() const { return m_attributes; }

  const ListOps* List() const { return m_list; }
  const MapOps* Map() const { return m_map; }
  const OptionalOps* Optional() const { return m_optional; }
  const TaskOps* TaskOperations() const { return m_task; }

  const TypeLifetime& Lifetime() const { return m_lifetime; }
  bool CanCreate() const { return m_lifetime.Construct != nullptr; }
  /// Enumerations and integers: the value at `instance` widened to int64.
  int64_t ToInt64(const void* instance) const;
  void FromInt64(void* instance, int64_t value) const;
  /// A boxed default instance. Throws NotSupportedException when the type cannot be boxed.
  Value CreateValue() const;

  friend bool operator==(const TypeInfo& a, const TypeInfo& b) { return &a == &b; }

 private:
  template <class T>
  friend class TypeBuilder;
  template <class T>
  friend struct BuiltinDescription;
  template <class T>
  friend const TypeInfo* detail::BuildDescription();
  friend void detail::CompleteDescription(TypeInfo& info);
  friend void detail::Name(TypeInfo& info, std::string space, std::string name);

  std::string m_name;
  std::string m_fullName;
  std::string m_namespace;
  TypeKind m_kind = TypeKind::Class;
  bool m_abstract = false;
  bool m_sealed = false;
  TypeRef m_element = nullptr;
  TypeRef m_key = nullptr;
  TypeRef m_mapped = nullptr;
  TypeRef m_base = nullptr;
  void* (*m_upcast)(void*) = nullptr;
  std::vector<TypeRef> m_genericArguments;
  std::vector<MemberInfo> m_fields;
  std::vector<MemberInfo> m_properties;
  std::vector<MethodInfo> m_methods;
  std::vector<EnumMember> m_enumMembers;
  AttributeList m_attributes;
  const ListOps* m_list = nullptr;
  const MapOps* m_map = nullptr;
  const OptionalOps* m_optional = nullptr;
  const TaskOps* m_task = nullptr;
  int64_t (*m_toInt64)(const void*) = nullptr;
  void (*m_fromInt64)(void*, int64_t) = nullptr;
  TypeLifetime m_lifetime;
};

}  // namespace Corvane
