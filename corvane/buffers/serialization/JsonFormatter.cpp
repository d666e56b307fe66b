/*
 * Turns described objects into JSON text and back in two stages, with an ordered tree between
 * them. Writing walks the object into a tree and then prints it; reading parses the text into a
 * tree and then walks that tree into the target. The overloads that return a Value first settle
 * what to box, then use the same read as those that fill a caller's object.
 */
#include <corvane/buffers/serialization/JsonFormatter.h>

#include <string>

#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/JsonWalk.h>

namespace Corvane {

using JsonWalk::Json;

namespace {

constexpr int kIndentSpaces = 2;

// A nlohmann::ordered_json member or boxed value keeps the tree as it is.
class TreeConverter final : public JsonConverter<Json> {
 public:
  void Write(const Json& value, Json& out) const override { out = value; }
  void Read(const Json& json, Json& target) const override { target = json; }
};

}  // namespace

namespace JsonWalk {

// The limit itself passes: depth 128 is accepted and 129 throws.
void CheckDepth(int depth) {
  if (depth > JsonFormatter::kMaxDepth) throw FormatException(kTooDeepText);
}

const IJsonConverter* ConverterOf(const TypeInfo& type) {
  // The attribute keeps ownership, so the bare pointer must not outlive the type's attributes.
  const auto* attribute = type.Attributes().Get<JsonConverterAttribute>();
  return attribute ? attribute->Converter.get() : nullptr;
}

Value Scratch(const TypeInfo& type) {
  // A Value cannot box a Value by its constructor, so the box is made by hand.
  if (type.Kind() == TypeKind::Object) return Value(type, std::any(Value()));
  return type.CreateValue();
}

}  // namespace JsonWalk

void Describe(TypeBuilder<Json>& type) {
  type.Name("JsonValue")
      .Namespace("Corvane")
      .With(JsonConverterAttribute(std::make_shared<const TreeConverter>()));
}

Json JsonFormatter::ToTree(const TypeInfo& type, const void* value) {
  Json tree;
  JsonWalk::Write(type, value, tree);
  return tree;
}

std::string JsonFormatter::Serialize(const TypeInfo& type, const void* value, JsonLayout layout) {
  int indent = layout == JsonLayout::Indented ? kIndentSpaces : -1;
  // The replace handler prints U+FFFD for invalid UTF-8, where the default one would make dump
  // throw. An indent of -1 puts everything on one line.
  return ToTree(type, value).dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::vector<uint8_t> JsonFormatter::SerializeToBytes(const TypeInfo& type, const void* value) {
  std::string text = Serialize(type, value);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void JsonFormatter::FromTree(const Json& tree, const TypeInfo& type, void* target) {
  JsonWalk::Read(type, tree, target);
}

Value JsonFormatter::FromTree(const Json& tree, const TypeInfo& type) {
  // For this kind the target is the Value itself, so the read gets its address and not that of its
  // content.
  if (type.Kind() == TypeKind::Object) {
    Value value;
    FromTree(tree, type, &value);
    return value;
  }
  // A converter has to see the null itself, so a class that has one goes on to the normal read.
  if (tree.is_null() && type.IsClass() && JsonWalk::ConverterOf(type) == nullptr) return Value();
  Value value = type.CreateValue();
  FromTree(tree, type, value.Data());
  return value;
}

void JsonFormatter::Deserialize(std::string_view json, const TypeInfo& type, void* target) {
  FromTree(Parse(json), type, target);
}

Value JsonFormatter::Deserialize(std::string_view json, const TypeInfo& type) {
  return FromTree(Parse(json), type);
}

void JsonFormatter::DeserializeFromBytes(std::span<const uint8_t> json, const TypeInfo& type, void* target) {
  FromTree(Parse(json), type, target);
}

Value JsonFormatter::DeserializeFromBytes(std::span<const uint8_t> json, const TypeInfo& type) {
  return FromTree(Parse(json), type);
}

}  // namespace Corvane
