#pragma once
// Value: an owning box for one value of any described type, or nothing (null). It is meant for
// argument lists and results; serializers read members in place through TypeInfo instead.

#include <any>
#include <string>
#include <type_traits>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeInfo.h>

namespace Corvane {

template <class T>
const TypeInfo& TypeOf();

class Value {
 public:
  /// Null.
  Value() = default;

  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, Value> && !std::is_same_v<std::decay_t<T>, const char*> &&
           !std::is_array_v<std::remove_reference_t<T>>)
      // Boxing is meant to be implicit, and the constraint above already keeps copies and moves of a
      // Value away from this constructor (the check does not read requires-clauses).
      Value(T&& value)  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
      : m_type(&TypeOf<std::decay_t<T>>()),
        m_box(std::in_place_type<std::decay_t<T>>, std::forward<T>(value)) {}

  Value(const char* text) : Value(std::string(text)) {}  // NOLINT(google-explicit-constructor)

  /// A box of `type` whose std::any already holds an object of that type.
  Value(const TypeInfo& type, std::any box) : m_type(&type), m_box(std::move(box)) {}

  bool HasValue() const noexcept { return m_type != nullptr; }
  bool IsNull() const noexcept { return m_type == nullptr; }
  /// The type held, or null.
  const TypeInfo* Type() const noexcept { return m_type; }

  template <class T>
  bool Is() const {
    return m_type == &TypeOf<T>();
  }

  /// The held value. InvalidCastException when the box is null or holds another type.
  template <class T>
  T& As() {
    if (auto* held = TryAs<T>()) return *held;
    throw InvalidCastException(CastMessage(TypeOf<T>()));
  }
  template <class T>
  const T& As() const {
    return const_cast<Value*>(this)->As<T>();
  }
  template <class T>
  T* TryAs() {
    return std::any_cast<T>(&m_box);
  }
  template <class T>
  const T* TryAs() const {
    return std::any_cast<T>(&m_box);
  }

  /// The held object, of Type(); null when the box is null.
  void* Data() { return m_type ? m_type->Lifetime().Unbox(m_box) : nullptr; }
  const void* Data() const { return const_cast<Value*>(this)->Data(); }

  std::any& Box() { return m_box; }

 private:
  std::string CastMessage(const TypeInfo& wanted) const;

  const TypeInfo* m_type = nullptr;
  std::any m_box;
};

}  // namespace Corvane
