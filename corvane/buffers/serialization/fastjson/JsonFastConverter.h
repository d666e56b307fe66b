#pragma once
// The built-in JSON codec: JSON without an outside library, used by SerializeConvert whenever the
// JSON library is not bound or not preferred.
//
// Writing sees a type's described properties only (fields are not written), in declaration order,
// leaving out those marked JsonFastIgnore; null is written as null and nothing adds white space.
// Enumerations are their numbers, byte arrays Base64 text, dates the text of the time format,
// time spans "[-][d.]hh:mm:ss[.fffffff]", Guids their 8-4-4-4-12 text, a Color "r,g,b" (or
// "a,r,g,b" when it is not opaque), a Point "x,y", a DataTable an array of row objects and a
// DataSet an object of tables. Not-a-number and the infinities are written as null.
//
// Reading is lax on purpose and takes what this writer and other writers make: the text must begin
// with '{' or '[' (no white space before it), anything after the first value is ignored, ':' and
// ',' may be missing, and member names match property names in any ASCII case. Members that match
// no property, or a property without setter, are skipped. A JSON object read as Value gives a
// DynamicObject; an array read as a DataTable gives one row per element, columns named and typed
// by the first element. Malformed text, nesting deeper than kMaxDepth, and values that do not fit
// their target throw (FormatException, InvalidCastException, OverflowException or
// NullReferenceException, each with its message).
//
// Property lists are computed once per type and kept. Safe from any thread.

#include <string>
#include <string_view>

#include <corvane/buffers/values/DynamicObject.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

class JsonFastConverter {
 public:
  JsonFastConverter() = delete;

  /// Deeper nesting than this fails, in reading and in writing (cyclic objects).
  static constexpr int kMaxDepth = 128;

  /// The date pattern used when a call gives none (see DateTimeFormat.h); "yyyy-MM-dd HH:mm:ss".
  static std::string TimeFormat();
  static void SetTimeFormat(std::string value);

  /// The JSON text of `value`, an object of `type`; dates by `timeFormat`, or TimeFormat() when
  /// it is empty.
  static std::string JsonTo(const TypeInfo& type, const void* value, std::string_view timeFormat = {});
  template <class T>
  static std::string JsonTo(const T& value, std::string_view timeFormat = {}) {
    return JsonTo(TypeOf<T>(), &value, timeFormat);
  }

  /// Reads `json` into `target`, an object of `type`. A default string_view (null data) stands for
  /// null and fails with "不能为null".
  static void JsonFrom(std::string_view json, const TypeInfo& type, void* target);
  /// Reads `json` as a boxed value of `type`.
  static Value JsonFrom(std::string_view json, const TypeInfo& type);
  template <class T>
  static T JsonFrom(std::string_view json) {
    T value{};
    JsonFrom(json, TypeOf<T>(), &value);
    return value;
  }
  /// The members of a JSON object, as parsed.
  static DynamicObject JsonFrom(std::string_view json) { return JsonFrom<DynamicObject>(json); }
};

}  // namespace Corvane
