#pragma once
// Lenient readers of values in documents that players send: a number may come as a JSON number or
// as a text, a boolean as true/false, 0/1 or "true"/"false".

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Castwell::Model {

/// The value's text: a string unchanged, a number in decimal, a boolean as "true"/"false",
/// null as the empty text; objects and arrays as compact JSON.
std::string ReadText(const nlohmann::ordered_json& value);
/// An integer number, or a text that is a decimal integer (white space around it allowed);
/// none otherwise (also for fractions).
std::optional<int64_t> ReadInteger(const nlohmann::ordered_json& value);
/// Any number (fractions cut toward zero), or a text that is a decimal integer; none otherwise.
std::optional<int64_t> ReadWholeNumber(const nlohmann::ordered_json& value);
/// true/false, a number (other than 0 is true), or the text true or false in any case.
std::optional<bool> ReadBoolean(const nlohmann::ordered_json& value);

/// The member `key` of `object`, or null when `object` is no object or lacks it; never inserts.
const nlohmann::ordered_json* Member(const nlohmann::ordered_json& object, const std::string& key);
nlohmann::ordered_json* Member(nlohmann::ordered_json& object, const std::string& key);

}  // namespace Castwell::Model
