#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

/// Turns enumeration values into their message texts: the member's DescriptionAttribute with
/// `args` filled in by Format. No arguments leave the placeholders in; arguments that do not fit
/// the placeholders give the text unformatted. A member without text gives its name, and a value
/// that names no member its number. Never throws; callable from any thread.
class StringResStore {
 public:
  template <class E>
  requires std::is_enum_v<E>
  static std::string GetDescription(E value, std::initializer_list<FormatArg> args = {}) {
    return GetDescription(TypeOf<E>(), static_cast<int64_t>(value), std::span(args.begin(), args.size()));
  }
  template <class E>
  requires std::is_enum_v<E>
  static std::string GetDescription(E value, std::span<const FormatArg> args) {
    return GetDescription(TypeOf<E>(), static_cast<int64_t>(value), args);
  }
  /// The same for a value of the described enumeration `type`.
  static std::string GetDescription(const TypeInfo& type, int64_t value, std::span<const FormatArg> args);
};

}  // namespace Corvane
