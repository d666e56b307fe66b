/*
 * Walks a parsed JSON tree and a type description side by side and stores what it finds straight
 * into the target object. Reader::Value is the hub: it picks the handling by type kind, and lists,
 * maps and classes call back into it for their parts. The depth is passed down and grows by one
 * for each container. Reading works in place, so a failure part of the way through leaves the
 * target with what was stored before it.
 */
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/IntegerRange.h>
#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>

namespace Corvane::JsonWalk {

namespace {

constexpr const char* kDuplicateKey = "JSON数据中的字典含有重复的键。";
constexpr const char* kTooManyElements = "JSON数组的元素多于固定长度数组的长度。";

// The default branch serves the signed, unsigned and floating number kinds, which share one word
// in the messages.
const char* KindText(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return "空值";
    case Json::value_t::boolean:
      return "布尔值";
    case Json::value_t::string:
      return "文本";
    case Json::value_t::array:
      return "数组";
    case Json::value_t::object:
      return "对象";
    default:
      return "数值";
  }
}

[[noreturn]] void Mismatch(const Json& json, const TypeInfo& type) {
  throw FormatException(std::string("无法将JSON的") + KindText(json) + "转换为类型“" + type.FullName() +
                        "”。");
}

[[noreturn]] void OutOfRange(const Json& json, const TypeInfo& type) {
  throw FormatException("JSON中的数值" + json.dump() + "超出了类型“" + type.FullName() + "”的范围。");
}

// The type's JSON form is text, so a map key of it is that text itself.
bool TextLike(const TypeInfo& type) {
  // Optional and pointer types are judged by what they hold, because they add nothing to the JSON
  // form: an optional date is as much text as a date.
  switch (type.Kind()) {
    case TypeKind::String:
    case TypeKind::Char:
    case TypeKind::DateTime:
    case TypeKind::TimeSpan:
    case TypeKind::Bytes:
      return true;
    case TypeKind::Optional:
    case TypeKind::Pointer:
      return TextLike(*type.ElementType());
    default:
      return false;
  }
}

class Reader {
 public:
  // The order of the first two checks matters: a converter receives a JSON null too, and the cases
  // of the switch can rely on the value not being null.
  void Value(const TypeInfo& type, const Json& json, void* target, int depth) {
    if (const auto* converter = ConverterOf(type)) return converter->Read(json, target);
    if (json.is_null()) return Null(type, json, target);
    switch (type.Kind()) {
      case TypeKind::Bool:
        if (!json.is_boolean()) Mismatch(json, type);
        *static_cast<bool*>(target) = json.get<bool>();
        return;
      case TypeKind::Char:
        *static_cast<char16_t*>(target) = JsonScalars::ParseChar(Text(json, type));
        return;
      case TypeKind::Int8:
      case TypeKind::UInt8:
      case TypeKind::Int16:
      case TypeKind::UInt16:
      case TypeKind::Int32:
      case TypeKind::UInt32:
      case TypeKind::Int64:
      case TypeKind::UInt64:
        return type.FromInt64(target, Integer(json, type, type.Kind()));
      case TypeKind::Float32: {
        double number = Float(json, type);
        // The range test comes before the cast because a double beyond the float range has no
        // float to become: 1e39 exceeds about 3.4e38 and is refused. An infinity already in the
        // tree is let through.
        if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
          OutOfRange(json, type);
        *static_cast<float*>(target) = static_cast<float>(number);
        return;
      }
      case TypeKind::Float64:
        *static_cast<double*>(target) = Float(json, type);
        return;
      case TypeKind::String:
        // Peers send numeric ids where text is declared.
        *static_cast<std::string*>(target) = json.is_number() ? json.dump() : Text(json, type);
        return;
      case TypeKind::DateTime:
        *static_cast<DateTime*>(target) = JsonScalars::ParseDate(Text(json, type));
        return;
      case TypeKind::TimeSpan:
        *static_cast<TimeSpan*>(target) = JsonScalars::ParseTimeSpan(Text(json, type));
        return;
      case TypeKind::Enum:
        // The range is that of the underlying integer kind. A number that matches no member is
        // accepted, while a member's name given as text is a mismatch.
        return type.FromInt64(target, Integer(json, type, type.ElementType()->Kind()));
      case TypeKind::Bytes:
        *static_cast<std::vector<uint8_t>*>(target) = JsonScalars::FromBase64(Text(json, type));
        return;
      case TypeKind::Optional:
      case TypeKind::Pointer:
        // Emplace supplies the storage of the held value, which is then read as if it stood alone.
        // The depth stays the same because the wrapper is no nesting level in the JSON.
        return Value(*type.ElementType(), json, type.Optional()->Emplace(target), depth);
      case TypeKind::Object:
        *static_cast<Corvane::Value*>(target) = Corvane::Value(json);
        return;
      case TypeKind::List:
      case TypeKind::Array:
        return Sequence(type, json, target, depth + 1);
      case TypeKind::Dictionary:
        return Dictionary(type, json, target, depth + 1);
      case TypeKind::Class:
      case TypeKind::Struct:
        return Composite(type, json, target, depth + 1);
      default:
        throw NotSupportedException("JSON无法读入类型“" + type.FullName() + "”。");
    }
  }

 private:
  static void Null(const TypeInfo& type, const Json& json, void* target) {
    // Not-a-number and the infinities are written as null.
    if (type.Kind() == TypeKind::Float32) {
      *static_cast<float*>(target) = std::numeric_limits<float>::quiet_NaN();
    } else if (type.Kind() == TypeKind::Float64) {
      *static_cast<double*>(target) = std::numeric_limits<double>::quiet_NaN();
    } else if (type.IsValueType() && type.Kind() != TypeKind::Optional) {
      // A plain value type has no empty state, so null for an integer or a bool is an error.
      // Optional is left out of this test because it can be empty.
      Mismatch(json, type);
    } else {
      SetEmpty(type, target);
    }
  }

  static const std::string& Text(const Json& json, const TypeInfo& type) {
    if (!json.is_string()) Mismatch(json, type);
    return json.get_ref<const std::string&>();
  }

  // Whole numbers are accepted as well, so 3 reads as 3.0; integers too large for a double's
  // precision are rounded.
  static double Float(const Json& json, const TypeInfo& type) {
    if (!json.is_number()) Mismatch(json, type);
    return json.get<double>();
  }

  // The number as the bits of an integer of `kind`; the library would narrow it silently.
  static int64_t Integer(const Json& json, const TypeInfo& type, TypeKind kind) {
    IntegerRange range = IntegerRange::Of(kind);
    // Unsigned has to be tested first, because is_number_integer is also true for unsigned
    // numbers. Fetched as int64, a value above INT64_MAX would turn negative before the range
    // check. For a UInt8 target, 300 fails here and -1 fails in the next branch.
    if (json.is_number_unsigned()) {
      auto number = json.get<uint64_t>();
      if (!range.Holds(number)) OutOfRange(json, type);
      // The cast keeps the bits, so the largest UInt64, 18446744073709551615, travels as -1 and
      // FromInt64 gets the same 64 bits.
      return static_cast<int64_t>(number);
    }
    if (json.is_number_integer()) {
      auto number = json.get<int64_t>();
      if (!range.Holds(number)) OutOfRange(json, type);
      return number;
    }
    if (!json.is_number_float()) Mismatch(json, type);
    // A float with a whole value is accepted, so 3.0 reads as 3, while 3.5 is reported as out of
    // range.
    std::optional<int64_t> whole = range.Whole(json.get<double>());
    if (!whole) OutOfRange(json, type);
    return *whole;
  }

  void Sequence(const TypeInfo& type, const Json& json, void* target, int depth) {
    CheckDepth(depth);
    if (!json.is_array()) Mismatch(json, type);
    const ListOps& list = *type.List();
    const TypeInfo& element = *type.ElementType();
    list.Clear(target);
    if (type.Kind() == TypeKind::Array) {
      // A shorter JSON array is accepted; the slots after its last element stay as Clear left
      // them.
      if (json.size() > list.Count(target)) throw FormatException(kTooManyElements);
      for (size_t i = 0; i < json.size(); ++i) Value(element, json[i], list.At(target, i), depth);
      return;
    }
    list.Reserve(target, json.size());
    // Each new element is filled completely before the next Append, so its address need not
    // survive a later growth of the list.
    for (const auto& item : json) Value(element, item, list.Append(target), depth);
  }

  void Dictionary(const TypeInfo& type, const Json& json, void* target, int depth) {
    CheckDepth(depth);
    if (!json.is_object()) Mismatch(json, type);
    const MapOps& map = *type.Map();
    map.Clear(target);
    // The callback captures nothing and gets all it needs through this struct. One instance serves
    // the whole loop, with name and value changed before each Emplace.
    struct Context {
      Reader* reader;
      const TypeInfo* key;
      const TypeInfo* mapped;
      const std::string* name;
      const Json* value;
      int depth;
    } context{this, type.KeyType(), type.MappedType(), nullptr, nullptr, depth};
    for (const auto& [name, value] : json.get_ref<const Json::object_t&>()) {
      context.name = &name;
      context.value = &value;
      bool added = map.Emplace(target, &context, [](void* raw, void* key, void* mapped) {
        auto* c = static_cast<Context*>(raw);
        c->reader->Key(*c->key, *c->name, key, c->depth);
        c->reader->Value(*c->mapped, *c->value, mapped, c->depth);
      });
      // Different texts can name one key, as "1" and "1.0" do for a number.
      if (!added) throw FormatException(kDuplicateKey);
    }
  }

  // A text-like key is wrapped as a JSON string and read like a value. Other keys are parsed
  // first, so the name "5" becomes the number 5 for an integer key, and a name that is not valid
  // JSON throws.
  void Key(const TypeInfo& type, const std::string& name, void* key, int depth) {
    if (TextLike(type)) return Value(type, Json(name), key, depth);
    Value(type, JsonFormatter::Parse(name), key, depth);
  }

  void Composite(const TypeInfo& type, const Json& json, void* target, int depth) {
    CheckDepth(depth);
    if (!json.is_object()) Mismatch(json, type);
    for (const auto& [name, value] : json.get_ref<const Json::object_t&>()) {
      // A name that leads to no member is skipped. Members the JSON does not name are not touched,
      // which is why the target is not cleared first.
      if (const MemberInfo* member = Writable(type, name)) Member(*member, value, target, depth);
    }
  }

  // The member that `name` sets: a property with a setter before a field of that name.
  static const MemberInfo* Writable(const TypeInfo& type, std::string_view name) {
    const MemberInfo* property = type.FindProperty(name);
    if (property != nullptr && property->CanWrite()) return property;
    // A property without a setter also ends up here, so a field of the same name can still take
    // the value. The result is null when there is no such field.
    return type.FindField(name);
  }

  void Member(const MemberInfo& member, const Json& json, void* instance, int depth) {
    // A member with an address is read in place; the others go through a scratch value and their
    // setter.
    if (void* field = member.Address(instance)) return Value(member.Type(), json, field, depth);
    Corvane::Value scratch = Scratch(member.Type());
    // Starting from the current value keeps what the text leaves out.
    if (member.CanRead()) member.Get(instance, scratch.Data());
    Value(member.Type(), json, scratch.Data(), depth);
    // The setter runs once, after the whole value has been read, so a failed read never reaches
    // it.
    member.SetMove(instance, scratch.Data());
  }
};

}  // namespace

// The root starts at depth 0 and a container checks its own level, so the outermost object is
// level 1 and the 129th nested container throws.
void Read(const TypeInfo& type, const Json& json, void* target) {
  Reader().Value(type, json, target, 0);
}

}  // namespace Corvane::JsonWalk
