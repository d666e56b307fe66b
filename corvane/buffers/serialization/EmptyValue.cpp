#include <corvane/buffers/serialization/EmptyValue.h>

#include <string>
#include <vector>

#include <corvane/core/Value.h>

namespace Corvane {

void SetEmpty(const TypeInfo& type, void* target) {
  switch (type.Kind()) {
    case TypeKind::String:
      static_cast<std::string*>(target)->clear();
      return;
    case TypeKind::Bytes:
      static_cast<std::vector<uint8_t>*>(target)->clear();
      return;
    case TypeKind::Optional:
    case TypeKind::Pointer:
      type.Optional()->Reset(target);
      return;
    case TypeKind::List:
    case TypeKind::Array:
      type.List()->Clear(target);
      return;
    case TypeKind::Dictionary:
      type.Map()->Clear(target);
      return;
    case TypeKind::Object:
      *static_cast<Value*>(target) = Value();
      return;
    default: {
      Value fresh = type.CreateValue();
      type.Lifetime().MoveAssign(target, fresh.Data());
    }
  }
}

std::pair<const TypeInfo*, const void*> HeldValue(const TypeInfo& type, const void* value) {
  switch (type.Kind()) {
    case TypeKind::Optional:
    case TypeKind::Pointer: {
      const void* held = type.Optional()->Get(value);
      if (held == nullptr) return {nullptr, nullptr};
      return HeldValue(*type.ElementType(), held);
    }
    case TypeKind::Object: {
      const auto& boxed = *static_cast<const Value*>(value);
      if (boxed.IsNull()) return {nullptr, nullptr};
      return HeldValue(*boxed.Type(), boxed.Data());
    }
    default:
      return {&type, value};
  }
}

std::vector<const MemberInfo*> ReadWriteMembers(const TypeInfo& type) {
  std::vector<const MemberInfo*> members;
  for (const auto& field : type.Fields()) members.push_back(&field);
  for (const auto& property : type.Properties()) {
    if (property.CanRead() && property.CanWrite()) members.push_back(&property);
  }
  return members;
}

bool IsNullObject(const TypeInfo& type, const void* value) {
  switch (type.Kind()) {
    case TypeKind::Optional:
    case TypeKind::Pointer:
      return !type.Optional()->HasValue(value);
    case TypeKind::Object:
      return static_cast<const Value*>(value)->IsNull();
    default:
      return false;
  }
}

}  // namespace Corvane
