#pragma once

#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>

namespace Corvane::detail {

/// Copies member `from` of `in` into member `to` of `out`; both members are of one type. Two
/// fields copy in place, anything else through one boxed value.
inline void CopyMember(const MemberInfo& from, const void* in, const MemberInfo& to, void* out) {
  if (from.IsField() && to.IsField()) {
    to.Type().Lifetime().CopyAssign(to.Address(out), from.Address(in));
    return;
  }
  Value value = from.GetValue(in);
  to.SetMove(out, value.Data());
}

}  // namespace Corvane::detail
