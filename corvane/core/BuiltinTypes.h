/*
 * Maps C++ types to the runtime descriptions that generic code works with. For a matching type, a
 * BuiltinDescription specialization fills a TypeInfo with its kind and whatever else that kind
 * needs. Containers, optionals, pointers and tasks also get a static table of functions that take
 * void pointers and cast them back, so the address passed in must be that of an object of exactly
 * the described type. Related types are stored as the address of TypeOf, not its result, so Fill
 * does not describe them in turn and a type may refer to itself.
 */
#pragma once
// Descriptions of the built-in kinds. Included by TypeBuilder.h; not meant to be included alone.
// Names follow the conventions that peers and generated proxies use: "Int32" in "System",
// "List`1" in "System.Collections.Generic" and so on.

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

namespace detail {

// Left undefined on purpose of the mapping: an arithmetic type without a specialization, such as
// long double, does not compile instead of getting a wrong kind.
template <class T>
struct ScalarKind;
template <>
struct ScalarKind<bool> {
  static constexpr TypeKind kKind = TypeKind::Bool;
  static constexpr const char* kName = "Boolean";
};
template <>
struct ScalarKind<char16_t> {
  static constexpr TypeKind kKind = TypeKind::Char;
  static constexpr const char* kName = "Char";
};
template <>
struct ScalarKind<float> {
  static constexpr TypeKind kKind = TypeKind::Float32;
  static constexpr const char* kName = "Single";
};
template <>
struct ScalarKind<double> {
  static constexpr TypeKind kKind = TypeKind::Float64;
  static constexpr const char* kName = "Double";
};

// Integers map by width and signedness, so int64_t, long and long long are one type on the wire.
template <class T>
requires std::is_integral_v<T> &&
    (!std::is_same_v<T, bool>)&&(!std::is_same_v<T, char16_t>)struct ScalarKind<T> {
  // These character types count as integral, so without the check they would be mapped by width
  // and travel as plain numbers.
  static_assert(!std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                    !std::is_same_v<T, char32_t>,
                "TypeOf: use int8_t or uint8_t for bytes, char16_t for characters and std::string for text");
  static constexpr bool kSigned = std::is_signed_v<T>;
  // Chosen at compile time from size and sign: an unsigned type of two bytes gives UInt16, a
  // signed one of eight bytes Int64. kName below has to follow the same order.
  static constexpr TypeKind kKind = sizeof(T) == 1   ? (kSigned ? TypeKind::Int8 : TypeKind::UInt8)
                                    : sizeof(T) == 2 ? (kSigned ? TypeKind::Int16 : TypeKind::UInt16)
                                    : sizeof(T) == 4 ? (kSigned ? TypeKind::Int32 : TypeKind::UInt32)
                                                     : (kSigned ? TypeKind::Int64 : TypeKind::UInt64);
  static constexpr const char* kName = sizeof(T) == 1   ? (kSigned ? "SByte" : "Byte")
                                       : sizeof(T) == 2 ? (kSigned ? "Int16" : "UInt16")
                                       : sizeof(T) == 4 ? (kSigned ? "Int32" : "UInt32")
                                                        : (kSigned ? "Int64" : "UInt64");
};

// Builds the one table for container type L. Its entries are matched to the members of ListOps by
// position, so their order matters. The lambdas capture nothing, which lets them convert to plain
// function pointers, and the static table lives on after the call, so the returned pointer can be
// kept.
template <class L>
const ListOps* SequenceOps() {
  using E = typename L::value_type;
  static const ListOps ops{
      [](const void* list) { return static_cast<const L*>(list)->size(); },
      [](const void* list, void* context, void (*visit)(void*, const void*)) {
        for (const auto& element : *static_cast<const L*>(list)) visit(context, &element);
      },
      [](void* list) -> void* { return &static_cast<L*>(list)->emplace_back(); },
      [](void* list, size_t index) -> void* {
        // The index is not checked and must be below the size. For std::list this walks from the
        // front, so reading a whole list by index takes quadratic time; the visiting function
        // above takes linear time.
        auto& items = *static_cast<L*>(list);
        return &*std::next(items.begin(), static_cast<std::ptrdiff_t>(index));
      },
      [](void* list) { static_cast<L*>(list)->clear(); },
      [](void* list, size_t count) {
        // Only a hint: std::deque and std::list have no reserve, so for them the count is ignored.
        if constexpr (requires(L & l) { l.reserve(count); }) static_cast<L*>(list)->reserve(count);
      },
  };
  // Appending creates an empty element in place and returns its address for the caller to fill,
  // hence the need for a default constructor.
  static_assert(std::is_default_constructible_v<E>, "TypeOf: list elements need a default constructor");
  return &ops;
}

template <class M>
const MapOps* DictionaryOps() {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  // Visiting passes addresses of the map's own keys and values, in key order for std::map and in
  // no set order for std::unordered_map.
  static const MapOps ops{
      [](const void* map) { return static_cast<const M*>(map)->size(); },
      [](const void* map, void* context, void (*visit)(void*, const void*, const void*)) {
        for (const auto& [key, value] : *static_cast<const M*>(map)) visit(context, &key, &value);
      },
      [](void* map, void* context, void (*fill)(void*, void*, void*)) {
        // A key inside a map is const, so the pair is filled in local variables first and then
        // moved in. If fill throws, the map is unchanged. For a duplicate key the result is false
        // and the value already in the map stays.
        K key{};
        V value{};
        fill(context, &key, &value);
        return static_cast<M*>(map)->emplace(std::move(key), std::move(value)).second;
      },
      [](void* map) { static_cast<M*>(map)->clear(); },
  };
  return &ops;
}

// Serves both std::optional and std::shared_ptr, which share the test for a value, dereferencing
// and reset; only creating a value differs.
template <class O, class E>
const OptionalOps* NullableOps() {
  static const OptionalOps ops{
      [](const void* optional) { return static_cast<bool>(*static_cast<const O*>(optional)); },
      [](const void* optional) -> const void* {
        const auto& o = *static_cast<const O*>(optional);
        // Empty gives null; otherwise the address is that of the held value itself, not of a copy.
        return o ? &*o : nullptr;
      },
      [](void* optional) -> void* {
        auto& o = *static_cast<O*>(optional);
        if constexpr (std::is_same_v<O, std::shared_ptr<E>>) {
          // A pointer to an interface can be described and held, but not filled with a default.
          if constexpr (std::is_abstract_v<E> || !std::is_default_constructible_v<E>) {
            throw NotSupportedException("类型“" + TypeOf<E>().FullName() + "”无法创建默认实例。");
          } else {
            // A new object replaces the held one, so other owners of the earlier object do not see
            // what is filled in next.
            o = std::make_shared<E>();
          }
        } else {
          // Any earlier value is destroyed, so filling starts from a default one.
          o.emplace();
        }
        return &*o;
      },
      [](void* optional) { static_cast<O*>(optional)->reset(); },
  };
  return &ops;
}

// Checks the task before either function of the table uses it, so an empty task gives an exception
// with a clear message.
template <class E>
const Task<E>& ValidTask(const void* task) {
  const auto& held = *static_cast<const Task<E>*>(task);
  if (!held.IsValid()) throw InvalidOperationException("任务为空。");
  return held;
}

template <class E>
const TaskOps* AwaitOps() {
  static const TaskOps ops{
      [](const void* task, std::function<void()> continuation) {
        ValidTask<E>(task).OnCompleted(std::move(continuation));
      },
      [](const void* task) -> Value {
        const Task<E>& awaited = ValidTask<E>(task);
        if constexpr (std::is_void_v<E>) {
          // Get() is called although there is nothing to box, so that whatever it throws reaches
          // the caller; on success the result is an empty Value.
          awaited.Get();
          return Value();
        } else if constexpr (std::is_copy_constructible_v<E>) {
          return Value(awaited.Get());
        } else {
          // A result that cannot be copied still compiles as a task type and can be given a
          // continuation; only asking for its boxed result throws.
          throw NotSupportedException("任务的结果无法装箱。");
        }
      },
  };
  return &ops;
}

// Expands once per index, in order, with names that count from 1: std::tuple<int32_t, std::string>
// gets Item1 and Item2. Each getter returns the address of the element inside the tuple, so
// writing through it changes the tuple.
template <class Tuple, size_t... I>
void AddTupleItems(std::vector<MemberInfo>& fields, std::index_sequence<I...>) {
  (fields.emplace_back(
       "Item" + std::to_string(I + 1), &TypeOf<std::tuple_element_t<I, Tuple>>, &TypeOf<Tuple>,
       [](void* instance) -> void* { return &std::get<I>(*static_cast<Tuple*>(instance)); }, nullptr,
       nullptr),
   ...);
}

}  // namespace detail

template <class T>
requires std::is_arithmetic_v<T>
struct BuiltinDescription<T> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    info.m_kind = detail::ScalarKind<T>::kKind;
    detail::Name(info, "System", detail::ScalarKind<T>::kName);
    // This includes bool and char16_t, but float and double get no integer conversions.
    if constexpr (std::is_integral_v<T>) {
      info.m_toInt64 = [](const void* at) { return static_cast<int64_t>(*static_cast<const T*>(at)); };
      // The value is converted without a range check: 300 stored in a uint8_t becomes 44. A uint64
      // above the int64 maximum passes through as a negative number and comes back unchanged.
      info.m_fromInt64 = [](void* at, int64_t value) { *static_cast<T*>(at) = static_cast<T>(value); };
    }
  }
};

// For types that need only a kind and a name. The macro is undefined after its last use, so it
// does not leak into files that include this header.
#define CORVANE_BUILTIN(TYPE, KIND, SPACE, NAME) \
  template <>                                    \
  struct BuiltinDescription<TYPE> {              \
    static constexpr bool kBuiltin = true;       \
    static void Fill(TypeInfo& info) {           \
      info.m_kind = TypeKind::KIND;              \
      detail::Name(info, SPACE, NAME);           \
    }                                            \
  };
CORVANE_BUILTIN(void, Void, "System", "Void")
CORVANE_BUILTIN(std::string, String, "System", "String")
CORVANE_BUILTIN(DateTime, DateTime, "System", "DateTime")
CORVANE_BUILTIN(TimeSpan, TimeSpan, "System", "TimeSpan")
CORVANE_BUILTIN(Value, Object, "System", "Object")
#undef CORVANE_BUILTIN

template <>
struct BuiltinDescription<std::vector<uint8_t>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    // Bytes have a kind of their own, yet the element type and list functions are set too, so they
    // can also be handled one by one. A std::deque or std::list of uint8_t is an ordinary List.
    info.m_kind = TypeKind::Bytes;
    detail::Name(info, "System", "Byte[]");
    info.m_element = &TypeOf<uint8_t>;
    info.m_list = detail::SequenceOps<std::vector<uint8_t>>();
  }
};

// Matches the three containers with their default allocator only; comparing with the rebuilt type
// rejects other classes that merely have a value_type. All three get the same kind and name, so
// the description does not tell them apart.
template <class L>
requires(!std::is_same_v<L, std::vector<uint8_t>>) &&
    (std::is_same_v<L, std::vector<typename L::value_type>> ||
     std::is_same_v<L, std::deque<typename L::value_type>> ||
     std::is_same_v<L, std::list<typename L::value_type>>)struct BuiltinDescription<L> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    using E = typename L::value_type;
    info.m_kind = TypeKind::List;
    detail::Name(info, "System.Collections.Generic", "List`1");
    info.m_element = &TypeOf<E>;
    info.m_genericArguments = {&TypeOf<E>};
    info.m_list = detail::SequenceOps<L>();
  }
};

template <class E, size_t N>
struct BuiltinDescription<std::array<E, N>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    using L = std::array<E, N>;
    // The length is fixed, so the append entry is null and must not be called; elements are filled
    // through their index instead. Clearing resets each element to E{} and leaves the size at N,
    // and reserving does nothing.
    static const ListOps ops{
        [](const void*) { return N; },
        [](const void* list, void* context, void (*visit)(void*, const void*)) {
          for (const auto& element : *static_cast<const L*>(list)) visit(context, &element);
        },
        nullptr,
        [](void* list, size_t index) -> void* { return &(*static_cast<L*>(list))[index]; },
        [](void* list) { static_cast<L*>(list)->fill(E{}); },
        [](void*, size_t) {},
    };
    info.m_kind = TypeKind::Array;
    detail::Name(info, "System", "Array");
    info.m_element = &TypeOf<E>;
    info.m_list = &ops;
  }
};

// A map with its own comparator, hash or allocator does not match, as the type rebuilt from key
// and value uses the defaults.
template <class M>
requires std::is_same_v<M, std::map<typename M::key_type, typename M::mapped_type>> ||
    std::is_same_v<M, std::unordered_map<typename M::key_type, typename M::mapped_type>>
struct BuiltinDescription<M> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    info.m_kind = TypeKind::Dictionary;
    detail::Name(info, "System.Collections.Generic", "Dictionary`2");
    info.m_key = &TypeOf<K>;
    info.m_mapped = &TypeOf<V>;
    info.m_genericArguments = {&TypeOf<K>, &TypeOf<V>};
    info.m_map = detail::DictionaryOps<M>();
  }
};

template <class E>
struct BuiltinDescription<std::optional<E>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    info.m_kind = TypeKind::Optional;
    detail::Name(info, "System", "Nullable`1");
    info.m_element = &TypeOf<E>;
    info.m_genericArguments = {&TypeOf<E>};
    info.m_optional = detail::NullableOps<std::optional<E>, E>();
  }
};

template <class E>
struct BuiltinDescription<std::shared_ptr<E>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    // No name is set here, unlike in the other descriptions; the pointed-to type is reached
    // through m_element.
    info.m_kind = TypeKind::Pointer;
    info.m_element = &TypeOf<E>;
    info.m_optional = detail::NullableOps<std::shared_ptr<E>, E>();
  }
};

template <class E>
struct BuiltinDescription<Task<E>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    info.m_kind = TypeKind::Task;
    info.m_task = detail::AwaitOps<E>();
    // A task without a result leaves m_element and the generic arguments untouched.
    if constexpr (std::is_void_v<E>) {
      detail::Name(info, "System.Threading.Tasks", "Task");
    } else {
      detail::Name(info, "System.Threading.Tasks", "Task`1");
      info.m_element = &TypeOf<E>;
      info.m_genericArguments = {&TypeOf<E>};
    }
  }
};

/// std::tuple is the value tuple: a structure "System.ValueTuple`N" with the fields Item1 to ItemN.
template <class... E>
struct BuiltinDescription<std::tuple<E...>> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info) {
    info.m_kind = TypeKind::Struct;
    // The count of elements is part of the name, so a pair of items gives "ValueTuple`2".
    detail::Name(info, "System", "ValueTuple`" + std::to_string(sizeof...(E)));
    info.m_genericArguments = {&TypeOf<E>...};
    detail::AddTupleItems<std::tuple<E...>>(info.m_fields, std::index_sequence_for<E...>());
  }
};

}  // namespace Corvane
