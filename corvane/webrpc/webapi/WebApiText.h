#pragma once
// The text forms of Web API values, shared by the plugin and the client: text (also an optional
// text that holds one) travels as it is, a null as "null", anything else through the
// StringConverter (primitives as their text, other types as JSON). Internal to the Web API.

#include <string>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/Value.h>

namespace Corvane::WebApiText {

std::string ToText(const StringConverter& converter, const Value& value);
/// A text or optional text target takes the text as it is; others convert.
Value FromText(const StringConverter& converter, const std::string& text, const TypeInfo& type);

}  // namespace Corvane::WebApiText
