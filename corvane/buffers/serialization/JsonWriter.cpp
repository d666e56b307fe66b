#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>

namespace Corvane::JsonWalk {

namespace {

using Members = Json::object_t::Container;

Members& MembersOf(Json& object) {
  return static_cast<Members&>(object.get_ref<Json::object_t&>());
}

// The float's shortest text read back as a double, so that 0.1f is written as 0.1.
double Widened(float value) {
  if (!std::isfinite(value)) return value;
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double widened = value;
  std::from_chars(text, end, widened);
  return widened;
}

class Writer {
 public:
  void Value(const TypeInfo& type, const void* value, Json& out, int depth) {
    if (const auto* converter = ConverterOf(type)) return converter->Write(value, out);
    switch (type.Kind()) {
      case TypeKind::Void:
        out = nullptr;
        return;
      case TypeKind::Bool:
        out = *static_cast<const bool*>(value);
        return;
      case TypeKind::Char:
        out = JsonScalars::FormatChar(*static_cast<const char16_t*>(value));
        return;
      case TypeKind::Int8:
      case TypeKind::UInt8:
      case TypeKind::Int16:
      case TypeKind::UInt16:
      case TypeKind::Int32:
      case TypeKind::UInt32:
      case TypeKind::Int64:
        out = type.ToInt64(value);
        return;
      case TypeKind::UInt64:
        out = *static_cast<const uint64_t*>(value);
        return;
      case TypeKind::Float32:
        out = Widened(*static_cast<const float*>(value));
        return;
      case TypeKind::Float64:
        out = *static_cast<const double*>(value);
        return;
      case TypeKind::String:
        out = *static_cast<const std::string*>(value);
        return;
      case TypeKind::DateTime:
        out = JsonScalars::FormatDate(*static_cast<const DateTime*>(value));
        return;
      case TypeKind::TimeSpan:
        out = JsonScalars::FormatTimeSpan(*static_cast<const TimeSpan*>(value));
        return;
      case TypeKind::Enum:
        return Enumeration(type, value, out);
      case TypeKind::Bytes:
        out = JsonScalars::ToBase64(*static_cast<const std::vector<uint8_t>*>(value));
        return;
      case TypeKind::Optional:
      case TypeKind::Pointer: {
        const void* held = type.Optional()->Get(value);
        if (held == nullptr) {
          out = nullptr;
          return;
        }
        return Value(*type.ElementType(), held, out, depth);
      }
      case TypeKind::Object: {
        const auto& boxed = *static_cast<const Corvane::Value*>(value);
        if (boxed.IsNull()) {
          out = nullptr;
          return;
        }
        return Value(*boxed.Type(), boxed.Data(), out, depth);
      }
      case TypeKind::List:
      case TypeKind::Array:
        return Sequence(type, value, out, depth + 1);
      case TypeKind::Dictionary:
        return Dictionary(type, value, out, depth + 1);
      case TypeKind::Class:
      case TypeKind::Struct:
        return Composite(type, value, out, depth + 1);
      default:
        throw NotSupportedException("JSON无法写出类型“" + type.FullName() + "”。");
    }
  }

 private:
  static void Enumeration(const TypeInfo& type, const void* value, Json& out) {
    int64_t number = type.ToInt64(value);
    if (type.ElementType()->Kind() == TypeKind::UInt64) {
      out = static_cast<uint64_t>(number);
    } else {
      out = number;
    }
  }

  void Sequence(const TypeInfo& type, const void* value, Json& out, int depth) {
    CheckDepth(depth);
    out = Json::array();
    struct Context {
      Writer* writer;
      const TypeInfo* element;
      Json::array_t* elements;
      int depth;
    } context{this, type.ElementType(), &out.get_ref<Json::array_t&>(), depth};
    context.elements->reserve(type.List()->Count(value));
    type.List()->ForEach(value, &context, [](void* raw, const void* item) {
      auto* c = static_cast<Context*>(raw);
      c->writer->Value(*c->element, item, c->elements->emplace_back(), c->depth);
    });
  }

  void Dictionary(const TypeInfo& type, const void* value, Json& out, int depth) {
    CheckDepth(depth);
    out = Json::object();
    struct Context {
      Writer* writer;
      const TypeInfo* key;
      const TypeInfo* mapped;
      Members* members;
      int depth;
    } context{this, type.KeyType(), type.MappedType(), &MembersOf(out), depth};
    context.members->reserve(type.Map()->Count(value));
    type.Map()->ForEach(value, &context, [](void* raw, const void* key, const void* mapped) {
      auto* c = static_cast<Context*>(raw);
      // Keys of a map are distinct, so their texts need no search.
      auto& member = c->members->emplace_back(c->writer->KeyText(*c->key, key, c->depth), nullptr);
      c->writer->Value(*c->mapped, mapped, member.second, c->depth);
    });
  }

  std::string KeyText(const TypeInfo& type, const void* key, int depth) {
    Json text;
    Value(type, key, text, depth);
    if (text.is_string()) return text.get<std::string>();
    return text.dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  void Composite(const TypeInfo& type, const void* value, Json& out, int depth) {
    CheckDepth(depth);
    out = Json::object();
    for (const auto& field : type.Fields())
      Value(field.Type(), field.Address(value), out[field.Name()], depth);
    for (const auto& property : type.Properties()) {
      if (!property.CanRead()) continue;
      Corvane::Value scratch = Scratch(property.Type());
      property.Get(value, scratch.Data());
      Value(property.Type(), scratch.Data(), out[property.Name()], depth);
    }
  }
};

}  // namespace

void Write(const TypeInfo& type, const void* value, Json& out) {
  Writer().Value(type, value, out, 0);
}

}  // namespace Corvane::JsonWalk
