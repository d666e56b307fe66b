#pragma once
// Custom JSON forms. A type whose description carries a JsonConverterAttribute is written and
// read by that converter instead of member by member. nlohmann::ordered_json is described this
// way here, so that a member or a boxed Value of that type holds any JSON value as it was read.
// Include this header wherever such a member is described.

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include <corvane/core/Attribute.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Writes and reads the JSON form of one type. Converters are shared between threads.
class IJsonConverter {
 public:
  virtual ~IJsonConverter() = default;
  /// Replaces `out` with the JSON form of `value`, an object of the converted type.
  virtual void Write(const void* value, nlohmann::ordered_json& out) const = 0;
  /// Reads `json` (also a JSON null) into `target`; throws FormatException when it does not fit.
  virtual void Read(const nlohmann::ordered_json& json, void* target) const = 0;
};

/// Typed base of converters for T.
template <class T>
class JsonConverter : public IJsonConverter {
 public:
  void Write(const void* value, nlohmann::ordered_json& out) const final {
    Write(*static_cast<const T*>(value), out);
  }
  void Read(const nlohmann::ordered_json& json, void* target) const final {
    Read(json, *static_cast<T*>(target));
  }
  virtual void Write(const T& value, nlohmann::ordered_json& out) const = 0;
  virtual void Read(const nlohmann::ordered_json& json, T& target) const = 0;
};

/// On a type: its JSON form is written and read by `Converter`.
struct JsonConverterAttribute : Attribute {
  explicit JsonConverterAttribute(std::shared_ptr<const IJsonConverter> converter)
      : Converter(std::move(converter)) {}
  std::shared_ptr<const IJsonConverter> Converter;
};

/// Describes nlohmann::ordered_json as "Corvane.JsonValue", held, written and read unchanged.
void Describe(TypeBuilder<nlohmann::ordered_json>& type);

}  // namespace Corvane
