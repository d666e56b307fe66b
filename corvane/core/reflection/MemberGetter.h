#pragma once

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Reads one field or property. The description must outlive the getter (a TypeInfo's do).
class MemberGetter {
 public:
  explicit MemberGetter(const MemberInfo& member) : m_member(&member) {}

  /// The boxed value of the member of `instance`, an object of the member's declaring type.
  /// NotSupportedException for a property without getter.
  Value Invoke(const void* instance) const { return m_member->GetValue(instance); }

 private:
  const MemberInfo* m_member;
};

}  // namespace Corvane
