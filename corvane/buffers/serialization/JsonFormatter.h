#pragma once
// JSON over type descriptions, built on nlohmann::ordered_json. Members are written under their
// declared names in declaration order, fields first, then readable properties; nulls are written
// as null, enumerations as numbers, byte arrays as Base64 text, dates as ISO 8601 (UTC with "Z",
// local time with its offset, an unspecified kind without one) and time spans as
// "[-][d.]hh:mm:ss[.fffffff]". Maps with text keys become objects; other keys are written as their
// JSON text and read back from it. A boxed Value is written as the value it holds and reads any
// JSON value as a nlohmann::ordered_json; so does a member of that type (see JsonConverter.h).
//
// Reading takes any JSON value at the top, skips a UTF-8 byte-order mark and replaces invalid
// UTF-8 with U+FFFD. Members missing from the text keep their values, unknown ones and those
// without a setter are skipped; a number read into text becomes its JSON text. Malformed text,
// nesting deeper than kMaxDepth, a value of the wrong shape and a number outside the target's
// range throw FormatException. The parse tree costs memory in proportion to the text, and time in
// proportion to it also for objects with very many members.
//
// Keeps no state; safe from any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <corvane/buffers/serialization/JsonConverter.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

enum class JsonLayout : uint8_t {
  Compact,   // no white space at all
  Indented,  // one member or element per line, two spaces per level
};

class JsonFormatter {
 public:
  /// Deeper nesting than this fails, in reading and in writing (cyclic objects).
  static constexpr int kMaxDepth = 128;

  /// The JSON text of `value`, an object of `type`.
  static std::string Serialize(const TypeInfo& type, const void* value,
                               JsonLayout layout = JsonLayout::Compact);
  template <class T>
  static std::string Serialize(const T& value, JsonLayout layout = JsonLayout::Compact) {
    return Serialize(TypeOf<T>(), &value, layout);
  }
  /// The compact JSON text as UTF-8 bytes, without a byte-order mark.
  static std::vector<uint8_t> SerializeToBytes(const TypeInfo& type, const void* value);
  template <class T>
  static std::vector<uint8_t> SerializeToBytes(const T& value) {
    return SerializeToBytes(TypeOf<T>(), &value);
  }
  /// The parse tree that Serialize would print.
  static nlohmann::ordered_json ToTree(const TypeInfo& type, const void* value);

  /// Reads `json` into `target`, an object of `type`.
  static void Deserialize(std::string_view json, const TypeInfo& type, void* target);
  /// Reads `json` as a boxed value of `type`; a JSON null gives a null box unless the type is a value type.
  static Value Deserialize(std::string_view json, const TypeInfo& type);
  /// Reads `json` into a default T.
  template <class T>
  static T Deserialize(std::string_view json) {
    T value{};
    Deserialize(json, TypeOf<T>(), &value);
    return value;
  }
  /// The same, from UTF-8 bytes.
  static void DeserializeFromBytes(std::span<const uint8_t> json, const TypeInfo& type, void* target);
  static Value DeserializeFromBytes(std::span<const uint8_t> json, const TypeInfo& type);
  template <class T>
  static T DeserializeFromBytes(std::span<const uint8_t> json) {
    T value{};
    DeserializeFromBytes(json, TypeOf<T>(), &value);
    return value;
  }

  /// The parse tree of `json`, with the checks above (also when the text is UTF-8 bytes).
  static nlohmann::ordered_json Parse(std::string_view json);
  static nlohmann::ordered_json Parse(std::span<const uint8_t> json);

  /// Reads a parse tree into `target`, an object of `type`, or into a boxed value of `type`.
  static void FromTree(const nlohmann::ordered_json& tree, const TypeInfo& type, void* target);
  static Value FromTree(const nlohmann::ordered_json& tree, const TypeInfo& type);
  template <class T>
  static T FromTree(const nlohmann::ordered_json& tree) {
    T value{};
    FromTree(tree, TypeOf<T>(), &value);
    return value;
  }
};

}  // namespace Corvane
