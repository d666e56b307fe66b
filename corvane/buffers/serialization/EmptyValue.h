#pragma once

#include <utility>
#include <vector>

#include <corvane/core/TypeInfo.h>

namespace Corvane {

/// Sets `target`, an object of `type`, to what a serialized null or empty value reads as: text,
/// bytes, lists and maps emptied, optionals, pointers and boxes holding nothing, fixed arrays and
/// anything else their default value.
void SetEmpty(const TypeInfo& type, void* target);

/// The value that `value` is or holds, followed through optionals, pointers and boxes, with its
/// type; both null when one of them holds nothing.
std::pair<const TypeInfo*, const void*> HeldValue(const TypeInfo& type, const void* value);

/// The members that a value is copied through: every field, then the properties with getter and
/// setter, each group in declaration order.
std::vector<const MemberInfo*> ReadWriteMembers(const TypeInfo& type);

/// Whether a value of `type` is null: an empty optional, pointer or box.
bool IsNullObject(const TypeInfo& type, const void* value);

}  // namespace Corvane
