/*
 * Reads JSON values whose type may differ from the expected one, and reports an unusable value as
 * an empty optional or a null pointer instead of an exception. The number readers build on each
 * other: ReadWholeNumber handles fractions itself and leaves the rest to ReadInteger, which passes
 * texts to ParseDecimal.
 */
#include <app/views/model/JsonReaders.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace Castwell::Model {

namespace {

// The whole trimmed text has to be the number: " +42 " gives 42, while "42.5", "42px" and a value
// too large for 64 bits give none.
std::optional<int64_t> ParseDecimal(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  if (first < last && text[first] == '+') ++first;
  if (first == last) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data() + first, text.data() + last, value);
  if (error != std::errc() || end != text.data() + last) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string ReadText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<int64_t> ReadInteger(const nlohmann::ordered_json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_string()) return ParseDecimal(value.get<std::string>());
  return std::nullopt;
}

std::optional<int64_t> ReadWholeNumber(const nlohmann::ordered_json& value) {
  if (value.is_number_float()) {
    double number = value.get<double>();
    // Just below the largest int64_t, about 9.22e18; converting a double beyond that range is
    // undefined.
    constexpr double kLimit = 9.0e18;
    if (!std::isfinite(number) || std::fabs(number) > kLimit) return std::nullopt;
    return static_cast<int64_t>(std::trunc(number));
  }
  return ReadInteger(value);
}

std::optional<bool> ReadBoolean(const nlohmann::ordered_json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  // Only the two words count here, so the text "1" gives none although the number 1 is true.
  if (value.is_string()) {
    auto text = Lower(value.get<std::string>());
    if (text == "true") return true;
    if (text == "false") return false;
  }
  return std::nullopt;
}

// The pointer leads into `object` itself. Adding a key to an ordered_json can move its members, so
// look the member up again after an insertion.
const nlohmann::ordered_json* Member(const nlohmann::ordered_json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

nlohmann::ordered_json* Member(nlohmann::ordered_json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace Castwell::Model
