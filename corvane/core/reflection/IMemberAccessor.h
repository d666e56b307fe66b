#pragma once

#include <string_view>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Reads and writes public fields and properties by name. The instance is a typed pointer: an
/// object of `type` at `instance`.
class IMemberAccessor {
 public:
  virtual ~IMemberAccessor() = default;

  /// The boxed value of the member `memberName`; null when no member has that name.
  virtual Value GetValue(const TypeInfo& type, const void* instance, std::string_view memberName) const = 0;
  /// Assigns `newValue` (null assigns the member type's default); a name that matches no writable
  /// member does nothing. InvalidCastException when the value holds another type than the member.
  virtual void SetValue(const TypeInfo& type, void* instance, std::string_view memberName,
                        const Value& newValue) const = 0;

  template <class T>
  requires(!std::is_pointer_v<T>) Value GetValue(const T& instance, std::string_view memberName)
  const { return GetValue(TypeOf<T>(), &instance, memberName); }
  template <class T>
  requires(!std::is_pointer_v<T>) void SetValue(T& instance, std::string_view memberName,
                                                const Value& newValue) const {
    SetValue(TypeOf<T>(), &instance, memberName, newValue);
  }
};

}  // namespace Corvane
