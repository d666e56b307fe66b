#pragma once
// The walk of a type description over a JSON parse tree, shared by the parts of the JSON codec.
// Internal to the codec.

#include <nlohmann/json_fwd.hpp>

#include <corvane/buffers/serialization/JsonConverter.h>
#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>

namespace Corvane::JsonWalk {

using Json = nlohmann::ordered_json;

inline constexpr const char* kTooDeepText = "JSON数据的嵌套层次过深。";

/// Replaces `out` with the JSON form of `value`, an object of `type`.
void Write(const TypeInfo& type, const void* value, Json& out);
/// Reads `json` into `target`, an object of `type`.
void Read(const TypeInfo& type, const Json& json, void* target);

/// The converter named by the type's description, or null.
const IJsonConverter* ConverterOf(const TypeInfo& type);
/// Throws FormatException when `depth` nested containers are more than JsonFormatter::kMaxDepth.
void CheckDepth(int depth);
/// A default object of `type`, through which a property's value passes.
Value Scratch(const TypeInfo& type);

}  // namespace Corvane::JsonWalk
