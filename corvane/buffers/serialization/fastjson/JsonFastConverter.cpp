/*
 * Writes an object as JSON text and reads JSON text into an object by joining the codec's parts.
 * Writing settles the time format and hands over to JsonEncode. Reading makes the text valid
 * UTF-8, lets its first character choose between array and object, parses it with JsonDecode and
 * has JsonChange fill the target. The default time format is shared by the calls and guarded by a
 * mutex.
 */
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>

#include <mutex>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/fastjson/JsonFastCodec.h>

namespace Corvane {

namespace {

constexpr const char* kNullText = "不能为null";
constexpr const char* kNoStart = "第一个字符缺失{或[";
constexpr const char* kNotACollection = "类型应该为集合或数组或dynamic";

struct SharedFormat {
  std::mutex mutex;
  std::string format = "yyyy-MM-dd HH:mm:ss";
};

SharedFormat& Format() {
  static auto* shared = new SharedFormat();  // lives for the process
  return *shared;
}

// Optional and pointer types are unwrapped first, one layer per call, with Emplace supplying the
// inner object to fill. A generic type that is not a list ends in the exception.
void FromArray(std::vector<Value> list, const TypeInfo& type, void* target) {
  if (type.Kind() == TypeKind::Optional || type.Kind() == TypeKind::Pointer)
    return FromArray(std::move(list), *type.ElementType(), type.Optional()->Emplace(target));
  if (type == TypeOf<DataTable>()) {
    *static_cast<DataTable*>(target) = JsonChange::ToDataTable(std::move(list));
    return;
  }
  if (!type.IsGeneric()) return JsonChange::ChangeData(type, Value(std::move(list)), target);
  if (JsonChange::IsList(type)) return JsonChange::ChangeList(type, std::move(list), target);
  throw NullReferenceException(kNotACollection);
}

}  // namespace

std::string JsonFastConverter::TimeFormat() {
  std::lock_guard lock(Format().mutex);
  return Format().format;
}

void JsonFastConverter::SetTimeFormat(std::string value) {
  std::lock_guard lock(Format().mutex);
  Format().format = std::move(value);
}

std::string JsonFastConverter::JsonTo(const TypeInfo& type, const void* value, std::string_view timeFormat) {
  // A copy, so a SetTimeFormat on another thread cannot change the pattern halfway through a text.
  std::string format = timeFormat.empty() ? TimeFormat() : std::string(timeFormat);
  std::string builder;
  JsonEncode::CodeObject(type, value, builder, format);
  return builder;
}

void JsonFastConverter::JsonFrom(std::string_view json, const TypeInfo& type, void* target) {
  if (json.data() == nullptr) throw NullReferenceException(kNullText);
  // Declared outside the `if` because `json` becomes a view of it and must stay valid while
  // `decode` reads.
  std::string decoded;
  if (!Utf8::IsValid(json)) {
    decoded = Utf8::Decode(json);
    json = decoded;
  }
  JsonDecode decode(json);
  size_t index = 0;
  if (json.starts_with('[')) return FromArray(decode.GetArray(index), type, target);
  if (json.starts_with('{')) return JsonChange::ToObject(decode.GetObject(index), type, target);
  throw NullReferenceException(kNoStart);
}

Value JsonFastConverter::JsonFrom(std::string_view json, const TypeInfo& type) {
  if (type.Kind() == TypeKind::Object) {
    Value value;
    JsonFrom(json, type, &value);
    return value;
  }
  Value value = type.CreateValue();
  JsonFrom(json, type, value.Data());
  return value;
}

}  // namespace Corvane
