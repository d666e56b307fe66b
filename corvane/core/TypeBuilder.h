#pragma once
// TypeOf<T>() and TypeBuilder<T>: how descriptions come into being.
//
// Built-in kinds (numbers, char16_t, bool, std::string, DateTime, TimeSpan, std::vector<uint8_t>,
// vectors, deques, lists, arrays, maps, optionals, shared pointers, Task<T>, Value) are described
// here. A class or structure describes itself with one static member function, or a free function
// found by argument-dependent lookup (for a foreign type or an enumeration):
//
//   struct Point {
//     int32_t X = 0;
//     int32_t Y = 0;
//     static void Describe(TypeBuilder<Point>& type) {
//       type.Name("Point").ValueType();
//       type.Field("X", &Point::X);
//       type.Field("Y", &Point::Y);
//     }
//   };
//   enum class Color : uint8_t { Red = 1, Green = 2 };
//   void Describe(TypeBuilder<Color>& type) { type.Name("Color").Enumerator("Red", Color::Red)...; }
//
// Describe runs once per process, on first use of TypeOf<T>(), and may not call TypeOf<T>() for
// its own T (member types are resolved later, so a type may contain itself through a pointer or a
// list).

#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <corvane/core/DateTime.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/Task.h>
#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>

namespace Corvane {

template <class T>
class TypeBuilder;

namespace detail {

template <class T>
concept HasStaticDescribe = requires(TypeBuilder<T>& builder) {
  T::Describe(builder);
};
template <class T>
concept HasAdlDescribe = requires(TypeBuilder<T>& builder) {
  Describe(builder);
};

template <class T>
TypeLifetime LifetimeOf() {
  TypeLifetime lifetime;
  if constexpr (!std::is_void_v<T>) {
    lifetime.Size = sizeof(T);
    lifetime.Alignment = alignof(T);
    lifetime.Destroy = [](void* at) { static_cast<T*>(at)->~T(); };
    if constexpr (std::is_default_constructible_v<T>) {
      lifetime.Construct = [](void* at) { new (at) T(); };
    }
    if constexpr (std::is_copy_assignable_v<T>) {
      lifetime.CopyAssign = [](void* target, const void* source) {
        *static_cast<T*>(target) = *static_cast<const T*>(source);
      };
    }
    if constexpr (std::is_move_assignable_v<T>) {
      lifetime.MoveAssign = [](void* target, void* source) {
        *static_cast<T*>(target) = std::move(*static_cast<T*>(source));
      };
    }
    if constexpr (std::is_copy_constructible_v<T>) {
      lifetime.Unbox = [](std::any& box) -> void* { return std::any_cast<T>(&box); };
      if constexpr (std::is_default_constructible_v<T>) {
        lifetime.MakeValue = [] { return Value(T()); };
      }
    }
  }
  return lifetime;
}

// Turns one boxed argument into the reference a parameter of type P binds to.
template <class P>
decltype(auto) BindArgument(Value& argument, size_t index, const std::string& method);

std::string ArgumentMismatchText(const std::string& method, size_t index, const TypeInfo& wanted,
                                 const TypeInfo* given);

template <class P>
decltype(auto) BindArgument(Value& argument, size_t index, const std::string& method) {
  using D = std::decay_t<P>;
  if (argument.IsNull()) {
    if constexpr (std::is_default_constructible_v<D> && std::is_copy_constructible_v<D>) {
      argument = Value(D());
    } else {
      throw ArgumentException(ArgumentMismatchText(method, index, TypeOf<D>(), nullptr), method);
    }
  }
  D* held = argument.TryAs<D>();
  if (held == nullptr) {
    throw ArgumentException(ArgumentMismatchText(method, index, TypeOf<D>(), argument.Type()), method);
  }
  if constexpr (std::is_lvalue_reference_v<P>) {
    return static_cast<P>(*held);
  } else {
    return D(*held);
  }
}

std::string ArgumentCountText(const std::string& method, size_t expected, size_t given);

// Calls `call` and boxes its result; an exception of the call becomes a TargetInvocationException.
template <class R, class F>
Value CallAndBox(F&& call) {
  try {
    if constexpr (std::is_void_v<R>) {
      call();
      return Value();
    } else {
      return Value(std::decay_t<R>(call()));
    }
  } catch (...) {
    throw TargetInvocationException(std::current_exception());
  }
}

template <class R, class Call, class... Bound>
Value CallAndBoxBound(Call&& call, Bound&&... bound) {
  return CallAndBox<R>([&]() -> decltype(auto) { return call(std::forward<Bound>(bound)...); });
}

template <class F>
struct Signature;

// QUALIFIERS are the cv- and ref-qualifiers of a member function type, which cannot stand in
// parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define CORVANE_MEMBER_SIGNATURE(QUALIFIERS)       \
  template <class C, class R, class... A>          \
  struct Signature<R (C::*)(A...) QUALIFIERS> {    \
    using Class = C;                               \
    using Return = R;                              \
    using Args = std::tuple<A...>;                 \
    static constexpr bool kStatic = false;         \
    static constexpr size_t kArity = sizeof...(A); \
  };
// NOLINTEND(bugprone-macro-parentheses)
CORVANE_MEMBER_SIGNATURE()
CORVANE_MEMBER_SIGNATURE(const)
CORVANE_MEMBER_SIGNATURE(noexcept)
CORVANE_MEMBER_SIGNATURE(const noexcept)
#undef CORVANE_MEMBER_SIGNATURE

template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
  static constexpr bool kStatic = true;
  static constexpr size_t kArity = sizeof...(A);
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
// A callable object (a lambda, a std::function) stands for a static method: it needs no instance.
template <class F>
requires requires {
  &F::operator();
}
struct Signature<F> : Signature<decltype(&F::operator())> {
  static constexpr bool kStatic = true;
};

template <class P>
constexpr ParameterMode ModeOf() {
  return std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> ? ParameterMode::Ref
                                                                                       : ParameterMode::In;
}

/// One ParameterInfo per element of the tuple `Args`, named by `names` or "arg0", "arg1"...
template <class Args, size_t... I>
std::vector<ParameterInfo> ParametersOf(std::initializer_list<const char*> names, std::index_sequence<I...>) {
  return {ParameterInfo{names.size() ? std::string(names.begin()[I]) : "arg" + std::to_string(I),
                        &TypeOf<std::decay_t<std::tuple_element_t<I, Args>>>,
                        ModeOf<std::tuple_element_t<I, Args>>(),
                        nullptr,
                        {}}...};
}

template <class T, class F, size_t... I>
MethodInfo::InvokeFn MakeInvoker(F function, std::string name, std::index_sequence<I...>) {
  using Sig = Signature<F>;
  using Args = typename Sig::Args;
  return [function, name = std::move(name)](void* instance, std::span<Value> args) -> Value {
    if (args.size() != Sig::kArity)
      throw ArgumentException(ArgumentCountText(name, Sig::kArity, args.size()), name);
    if constexpr (Sig::kStatic) {
      return CallAndBoxBound<typename Sig::Return>(
          [&](auto&&... bound) -> decltype(auto) {
            return function(std::forward<decltype(bound)>(bound)...);
          },
          BindArgument<std::tuple_element_t<I, Args>>(args[I], I, name)...);
    } else {
      auto* self = static_cast<T*>(instance);
      if (self == nullptr) throw ArgumentNullException("instance");
      return CallAndBoxBound<typename Sig::Return>(
          [&](auto&&... bound) -> decltype(auto) {
            return (self->*function)(std::forward<decltype(bound)>(bound)...);
          },
          BindArgument<std::tuple_element_t<I, Args>>(args[I], I, name)...);
    }
  };
}

}  // namespace detail

/// Describes a T. Its calls return the builder (or a small handle to the entry just added, which
/// takes attributes through With), so that a description reads as one block.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

  /// Handle to the member or method just added.
  template <class Entry>
  class EntryHandle {
   public:
    EntryHandle(TypeBuilder& builder, std::vector<Entry>& entries, size_t index)
        : m_builder(builder), m_entries(entries), m_index(index) {}
    template <class A>
    EntryHandle& With(A attribute) {
      m_entries[m_index].MutableAttributes().Add(std::move(attribute));
      return *this;
    }
    /// Marks parameter `index` as an output parameter (methods only).
    EntryHandle& Out(size_t index) requires std::is_same_v<Entry, MethodInfo> {
      Parameter(index).Mode = ParameterMode::Out;
      return *this;
    }
    /// Gives parameter `index` a default value (methods only).
    EntryHandle& Default(size_t index, Value value) requires std::is_same_v<Entry, MethodInfo> {
      Parameter(index).DefaultValue = std::make_shared<const Value>(std::move(value));
      return *this;
    }
    template <class A>
    EntryHandle& WithParameter(size_t index, A attribute) requires std::is_same_v<Entry, MethodInfo> {
      Parameter(index).Attributes.Add(std::move(attribute));
      return *this;
    }
    TypeBuilder& Type() { return m_builder; }

   private:
    ParameterInfo& Parameter(size_t index) {
      auto& parameters = m_entries[m_index].MutableParameters();
      if (index >= parameters.size()) throw ArgumentOutOfRangeException("参数索引超出范围。", "index");
      return parameters[index];
    }
    TypeBuilder& m_builder;
    std::vector<Entry>& m_entries;
    size_t m_index;
  };

  TypeBuilder& Name(std::string name) {
    m_info.m_name = std::move(name);
    UpdateFullName();
    return *this;
  }
  TypeBuilder& Namespace(std::string space) {
    m_info.m_namespace = std::move(space);
    UpdateFullName();
    return *this;
  }
  /// A structure: a value that is never null (as opposed to a class).
  TypeBuilder& ValueType() {
    if (m_info.m_kind == TypeKind::Class) m_info.m_kind = TypeKind::Struct;
    return *this;
  }
  TypeBuilder& Abstract() {
    m_info.m_abstract = true;
    return *this;
  }
  /// A static class: a holder of static methods only, never instantiated (abstract and sealed).
  TypeBuilder& Static() {
    m_info.m_abstract = true;
    m_info.m_sealed = true;
    return *this;
  }
  template <class A>
  TypeBuilder& With(A attribute) {
    m_info.m_attributes.Add(std::move(attribute));
    return *this;
  }

  /// Adds the members of base class B after T's own (call it anywhere in Describe).
  template <class B>
  requires std::is_base_of_v<B, T> TypeBuilder& Base() {
    m_info.m_base = &TypeOf<B>;
    m_info.m_upcast = [](void* derived) -> void* { return static_cast<B*>(static_cast<T*>(derived)); };
    return *this;
  }

  template <class M, class C = T>
  requires std::is_class_v<C> EntryHandle<MemberInfo> Field(std::string name, M C::*field) {
    m_info.m_fields.emplace_back(
        std::move(name), &TypeOf<M>, &TypeOf<T>,
        [field](void* instance) -> void* { return &(static_cast<T*>(instance)->*field); }, nullptr, nullptr);
    return {*this, m_info.m_fields, m_info.m_fields.size() - 1};
  }

  /// A property read by `get` (a const member function or a callable taking const T&) and, when
  /// given, written by `set` (a member function or a callable taking T& and the value).
  template <class G, class S = std::nullptr_t>
  EntryHandle<MemberInfo> Property(std::string name, G get, S set = nullptr) {
    using M = std::decay_t<std::invoke_result_t<G, const T&>>;
    MemberInfo::GetFn getter = [get](const void* instance, void* out) {
      *static_cast<M*>(out) = std::invoke(get, *static_cast<const T*>(instance));
    };
    MemberInfo::SetFn setter;
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      setter = [set](void* instance, void* value) {
        std::invoke(set, *static_cast<T*>(instance), std::move(*static_cast<M*>(value)));
      };
    }
    m_info.m_properties.emplace_back(std::move(name), &TypeOf<M>, &TypeOf<T>, nullptr, std::move(getter),
                                     std::move(setter));
    return {*this, m_info.m_properties, m_info.m_properties.size() - 1};
  }

  /// A method: a member function of T, or a plain function (a static method). `parameterNames`
  /// names the parameters in order; unnamed ones are called "arg0", "arg1"...
  template <class F>
  EntryHandle<MethodInfo> Method(std::string name, F function,
                                 std::initializer_list<const char*> parameterNames = {}) {
    using Sig = detail::Signature<F>;
    if (parameterNames.size() != 0 && parameterNames.size() != Sig::kArity) {
      throw ArgumentException("参数名的数量与方法“" + name + "”的参数数量不一致。", "parameterNames");
    }
    auto parameters =
        detail::ParametersOf<typename Sig::Args>(parameterNames, std::make_index_sequence<Sig::kArity>());
    auto invoke = detail::MakeInvoker<T>(function, name, std::make_index_sequence<Sig::kArity>());
    m_info.m_methods.emplace_back(std::move(name), &TypeOf<T>, Sig::kStatic,
                                  &TypeOf<std::decay_t<typename Sig::Return>>, std::move(parameters),
                                  std::move(invoke));
    return {*this, m_info.m_methods, m_info.m_methods.size() - 1};
  }

  /// A named value of an enumeration, with the attributes of that member.
  template <std::derived_from<Attribute>... A>
  TypeBuilder& Enumerator(std::string name, T value, A... attributes) requires std::is_enum_v<T> {
    EnumMember& member = m_info.m_enumMembers.emplace_back();
    member.Name = std::move(name);
    member.Value = static_cast<int64_t>(value);
    (member.Attributes.Add(std::move(attributes)), ...);
    return *this;
  }

 private:
  void UpdateFullName() {
    m_info.m_fullName = m_info.m_namespace.empty() ? m_info.m_name : m_info.m_namespace + "." + m_info.m_name;
  }

  TypeInfo& m_info;
};

/// Descriptions of the built-in kinds (specialised in BuiltinTypes.h); the primary template
/// starts the description of a user's class, structure or enumeration.
template <class T>
struct BuiltinDescription {
  static constexpr bool kBuiltin = false;

  static void FillUserType(TypeInfo& info) {
    if constexpr (std::is_enum_v<T>) {
      using U = std::underlying_type_t<T>;
      info.m_kind = TypeKind::Enum;
      info.m_element = &TypeOf<U>;
      info.m_toInt64 = [](const void* at) { return static_cast<int64_t>(*static_cast<const T*>(at)); };
      info.m_fromInt64 = [](void* at, int64_t value) {
        *static_cast<T*>(at) = static_cast<T>(static_cast<U>(value));
      };
    } else {
      info.m_kind = TypeKind::Class;
      info.m_abstract = std::is_abstract_v<T>;
      info.m_sealed = std::is_final_v<T>;
    }
  }
};

namespace detail {

template <class T>
const TypeInfo* BuildDescription() {
  auto* info = new TypeInfo();  // Descriptions live for the process.
  if constexpr (BuiltinDescription<T>::kBuiltin) {
    BuiltinDescription<T>::Fill(*info);
  } else {
    static_assert(std::is_class_v<T> || std::is_enum_v<T>, "TypeOf: this type has no description");
    static_assert(
        HasStaticDescribe<T> || HasAdlDescribe<T> || std::is_enum_v<T>,
        "TypeOf: describe the type with a static Describe(TypeBuilder<T>&) or a free Describe found by ADL");
    BuiltinDescription<T>::FillUserType(*info);
    TypeBuilder<T> builder(*info);
    if constexpr (HasStaticDescribe<T>) {
      T::Describe(builder);
    } else if constexpr (HasAdlDescribe<T>) {
      Describe(builder);
    }
    CompleteDescription(*info);
  }
  info->m_lifetime = LifetimeOf<T>();
  return info;
}

}  // namespace detail

/// The description of T (cv-qualifiers and references are ignored).
template <class T>
const TypeInfo& TypeOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (!std::is_same_v<U, T>) {
    return TypeOf<U>();
  } else {
    static const TypeInfo* const info = detail::BuildDescription<T>();
    return *info;
  }
}

}  // namespace Corvane

#include <corvane/core/BuiltinTypes.h>
