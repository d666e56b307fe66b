/*
 * Turns Web API values into text and back, passing strings and optional strings around the
 * converter so that their characters stay untouched.
 */
#include <corvane/webrpc/webapi/WebApiText.h>

#include <optional>

namespace Corvane::WebApiText {

std::string ToText(const StringConverter& converter, const Value& value) {
  if (value.IsNull()) return "null";
  if (const auto* text = value.TryAs<std::string>()) return *text;
  if (const auto* text = value.TryAs<std::optional<std::string>>()) return text->value_or("null");
  return converter.ConvertTo(value);
}

Value FromText(const StringConverter& converter, const std::string& text, const TypeInfo& type) {
  // Descriptors are compared by address, so just these two exact types skip the conversion.
  if (&type == &TypeOf<std::string>()) return Value(text);
  if (&type == &TypeOf<std::optional<std::string>>()) return Value(std::optional<std::string>(text));
  return converter.ConvertFrom(text, type);
}

}  // namespace Corvane::WebApiText
