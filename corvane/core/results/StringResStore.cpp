#include <corvane/core/results/StringResStore.h>

#include <corvane/core/utility/DescriptionAttribute.h>
#include <corvane/core/utility/SystemExtensions.h>

namespace Corvane {

namespace {

std::string NumberText(const TypeInfo& type, int64_t value) {
  const TypeInfo* integer = type.ElementType();
  const bool isUnsigned =
      integer != nullptr && (integer->Kind() == TypeKind::UInt8 || integer->Kind() == TypeKind::UInt16 ||
                             integer->Kind() == TypeKind::UInt32 || integer->Kind() == TypeKind::UInt64);
  return isUnsigned ? FormatArg(static_cast<uint64_t>(value)).Text() : FormatArg(value).Text();
}

}  // namespace

std::string StringResStore::GetDescription(const TypeInfo& type, int64_t value,
                                           std::span<const FormatArg> args) {
  const EnumMember* member = FindEnumMember(type, value);
  if (member == nullptr) return NumberText(type, value);
  const auto* description = member->Attributes.Get<DescriptionAttribute>();
  if (description == nullptr || description->Description.empty()) return member->Name;
  return Format(description->Description, args);
}

}  // namespace Corvane
