#pragma once

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Writes one property (or field). The description must outlive the setter (a TypeInfo's do).
class MemberSetter {
 public:
  explicit MemberSetter(const MemberInfo& member) : m_member(&member) {}

  /// Assigns `value` to the member of `instance`, an object of the member's declaring type; null
  /// assigns the default. InvalidCastException when `value` holds another type,
  /// NotSupportedException for a property without setter.
  void Invoke(void* instance, const Value& value) const { m_member->SetValue(instance, value); }

 private:
  const MemberInfo* m_member;
};

}  // namespace Corvane
