#pragma once

#include <charconv>
#include <string_view>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

/// Reads an enumeration value from text, as the HTTP helpers do for names that come from outside:
/// true when `text` (blanks around it ignored) is the declared name of a member of E, letter case
/// included, or a whole decimal number that fits E's underlying type (any such number, a member's
/// or not), with the value in `result`; false leaves `result` as it was. E is described by its
/// Describe function, whose enumerators are the table of names. Safe from any thread.
template <class E>
requires std::is_enum_v<E>
bool GetEnum(std::string_view text, E& result) {
  const std::string_view trimmed = HttpText::Trim(text);
  for (const EnumMember& member : TypeOf<E>().EnumMembers()) {
    if (member.Name == trimmed) {
      result = static_cast<E>(member.Value);
      return true;
    }
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view digits =
      trimmed.size() > 1 && trimmed.front() == '+' && trimmed[1] != '-' ? trimmed.substr(1) : trimmed;
  std::underlying_type_t<E> number{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return false;
  result = static_cast<E>(number);
  return true;
}

}  // namespace Corvane
