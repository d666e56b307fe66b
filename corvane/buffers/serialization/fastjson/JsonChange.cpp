/*
 * Turns the parse tree of Values that JsonDecode builds into typed objects, guided by TypeInfo.
 * ChangeData is the hub: it unwraps optionals, sends objects to ToObject and lists to ChangeList
 * or ChangeArrayList, and leaves scalars to Convert or a text parser; ToObject, ChangeList and
 * ChangeDictionary call back into it for their parts. Values are moved down the tree, so a source
 * node is spent once it has been converted. Results go straight into the target, which can be left
 * partly filled when a conversion throws. A depth count is passed along, and going past the limit
 * throws a FormatException.
 */
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/IntegerRange.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/fastjson/JsonFastCodec.h>
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>
#include <corvane/buffers/values/AsciiCase.h>
#include <corvane/buffers/values/DataSet.h>
#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/buffers/values/Guid.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

using List = std::vector<Value>;

constexpr const char* kDuplicateKey = "Json中的字典含有重复的键。";
constexpr const char* kTooManyElements = "Json数组的元素多于固定长度数组的长度。";
constexpr const char* kNotAMap = "Json数组的元素必须都是对象才能转换为DataTable。";
constexpr const char* kNullInFirstRow = "Json数组的第一个对象不能含有null值，它决定了DataTable的列类型。";
// Full alpha, and also the upper limit that ChangeColor sets for every decimal color part.
constexpr int kOpaque = 255;

void CheckDepth(int depth) {
  if (depth > JsonFastConverter::kMaxDepth) throw FormatException(JsonWalk::kTooDeepText);
}

// Whatever is none of the tested types is called a number, which covers the int64_t, uint64_t and
// double values that the parser yields.
const char* KindText(const Value& value) {
  if (value.IsNull()) return "null";
  if (value.Is<std::string>()) return "文本";
  if (value.Is<bool>()) return "布尔值";
  if (value.Is<List>()) return "数组";
  if (value.Is<DynamicObject>()) return "对象";
  return "数值";
}

[[noreturn]] void Mismatch(const Value& value, const TypeInfo& type) {
  throw InvalidCastException(std::string("无法将Json中的") + KindText(value) + "转换为类型“" +
                             type.FullName() + "”。");
}

[[noreturn]] void OutOfRange(const TypeInfo& type) {
  throw OverflowException("值对于类型“" + type.FullName() + "”太大或太小。");
}

// The reference points into `value`, so it may be used only while that Value lives unchanged.
const std::string& Text(const Value& value, const TypeInfo& type) {
  const auto* text = value.TryAs<std::string>();
  if (text == nullptr) Mismatch(value, type);
  return *text;
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 stays "0.1". That
// takes at most 24 characters, and the buffer of 32 cannot run out.
std::string NumberText(double number) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return std::string(text, end);
}

// The bits of the integer that `value` gives a target of `kind`; doubles round half to even.
int64_t Integer(const Value& value, const TypeInfo& type, TypeKind kind) {
  IntegerRange range = IntegerRange::Of(kind);
  if (const auto* number = value.TryAs<int64_t>()) {
    if (!range.Holds(*number)) OutOfRange(type);
    return *number;
  }
  if (const auto* number = value.TryAs<uint64_t>()) {
    if (!range.Holds(*number)) OutOfRange(type);
    // A number above the int64_t range keeps its bits and turns negative here:
    // 18446744073709551615 becomes -1. Callers must treat the result as bits, not as a signed
    // amount.
    return static_cast<int64_t>(*number);
  }
  if (const auto* number = value.TryAs<double>()) {
    // 2.5 becomes 2 and 3.5 becomes 4 in the default rounding mode. Whole yields nothing for a
    // result outside the range, which is reported as an overflow.
    std::optional<int64_t> whole = range.Whole(std::nearbyint(*number));
    if (!whole) OutOfRange(type);
    return *whole;
  }
  if (const auto* flag = value.TryAs<bool>()) return *flag ? 1 : 0;
  Mismatch(value, type);
}

double Float(const Value& value, const TypeInfo& type) {
  if (value.IsNull()) return std::numeric_limits<double>::quiet_NaN();  // how NaN and infinities are written
  // Integers beyond 2 to the power of 53 are rounded to a double: 9007199254740993 gives
  // 9007199254740992.
  if (const auto* number = value.TryAs<int64_t>()) return static_cast<double>(*number);
  if (const auto* number = value.TryAs<uint64_t>()) return static_cast<double>(*number);
  if (const auto* number = value.TryAs<double>()) return *number;
  if (const auto* flag = value.TryAs<bool>()) return *flag ? 1 : 0;
  Mismatch(value, type);
}

// Text read through the system's text conversion of simple types.
void FromText(const std::string& text, const TypeInfo& type, void* target) {
  Value converted;
  // A conversion that succeeds but yields null is refused as well, since there would be nothing to
  // move into the target.
  if (!ConvertSimpleType(text, type, converted) || converted.IsNull())
    throw FormatException("无法将文本“" + text + "”转换为类型“" + type.FullName() + "”。");
  type.Lifetime().MoveAssign(target, converted.Data());
}

DateTime DateFromText(const std::string& text) {
  // The converter's own format is tried first; the general parse sees only texts that do not match
  // it.
  if (auto exact = DateTimeFormat::TryParseExact(text, JsonFastConverter::TimeFormat())) return *exact;
  return DateTimeFormat::Parse(text);
}

// The general value conversion: numbers between numeric types with a range check, text parsed,
// bools, a character from a one-character text, dates and time spans from their texts, null as
// the empty value of a type that can be null.
void Convert(const TypeInfo& type, Value value, void* target) {
  // Text for a String or Object target needs no parsing and goes on to the second switch.
  if (value.Is<std::string>() && type.Kind() != TypeKind::String && type.Kind() != TypeKind::Object) {
    const std::string& text = value.As<std::string>();
    switch (type.Kind()) {
      case TypeKind::Char:
        *static_cast<char16_t*>(target) = JsonScalars::ParseChar(text);
        return;
      case TypeKind::DateTime:
        *static_cast<DateTime*>(target) = DateFromText(text);
        return;
      case TypeKind::TimeSpan:
        *static_cast<TimeSpan*>(target) = JsonScalars::ParseTimeSpan(text);
        return;
      default:
        if (type.IsPrimitive() || type.IsEnum()) return FromText(text, type, target);
        Mismatch(value, type);
    }
  }
  switch (type.Kind()) {
    case TypeKind::Object:
      *static_cast<Value*>(target) = std::move(value);
      return;
    case TypeKind::String:
      // Null becomes the empty text, so the two cannot be told apart afterwards.
      if (value.IsNull()) {
        static_cast<std::string*>(target)->clear();
      } else if (const auto* number = value.TryAs<int64_t>()) {
        *static_cast<std::string*>(target) = std::to_string(*number);
      } else if (const auto* large = value.TryAs<uint64_t>()) {
        *static_cast<std::string*>(target) = std::to_string(*large);
      } else if (const auto* real = value.TryAs<double>()) {
        *static_cast<std::string*>(target) = NumberText(*real);
      } else if (const auto* flag = value.TryAs<bool>()) {
        *static_cast<std::string*>(target) = *flag ? "True" : "False";
      } else {
        *static_cast<std::string*>(target) = std::move(value.As<std::string>());
      }
      return;
    case TypeKind::Bool:
      if (value.Is<bool>()) {
        *static_cast<bool*>(target) = value.As<bool>();
      } else if (value.IsNull() || value.Is<List>()) {
        // Null has to be refused here: Float would turn it into NaN, and NaN != 0 is true.
        Mismatch(value, type);
      } else {
        *static_cast<bool*>(target) = Float(value, type) != 0;
      }
      return;
    case TypeKind::Char:
      *static_cast<char16_t*>(target) = static_cast<char16_t>(Integer(value, type, TypeKind::Char));
      return;
    case TypeKind::Int8:
    case TypeKind::UInt8:
    case TypeKind::Int16:
    case TypeKind::UInt16:
    case TypeKind::Int32:
    case TypeKind::UInt32:
    case TypeKind::Int64:
    case TypeKind::UInt64:
      return type.FromInt64(target, Integer(value, type, type.Kind()));
    case TypeKind::Enum:
      // Only the range of the underlying type is checked here, not whether the number has a named
      // member.
      return type.FromInt64(target, Integer(value, type, type.ElementType()->Kind()));
    case TypeKind::Float32:
      *static_cast<float*>(target) = static_cast<float>(Float(value, type));
      return;
    case TypeKind::Float64:
      *static_cast<double*>(target) = Float(value, type);
      return;
    default:
      // Null leaves what can be empty empty; value types have no null.
      if (value.IsNull() && !type.IsValueType()) return SetEmpty(type, target);
      Mismatch(value, type);
  }
}

const TypeInfo& ColumnType(const Value& value) {
  if (value.IsNull()) throw FormatException(kNullInFirstRow);
  return *value.Type();
}

}  // namespace

bool JsonChange::IsList(const TypeInfo& type) {
  return type.Kind() == TypeKind::List;
}

bool JsonChange::IsDictionary(const TypeInfo& type) {
  return type.Kind() == TypeKind::Dictionary;
}

// Fills `target`, which must already be an object of `type`, from the members of a JSON object.
// For an ordinary class, members without a matching writable property are dropped unconverted, and
// properties that the JSON does not name keep the value they had.
void JsonChange::ToObject(DynamicObject map, const TypeInfo& type, void* target, int depth) {
  CheckDepth(depth);
  if (type == TypeOf<DynamicObject>()) {
    *static_cast<DynamicObject*>(target) = std::move(map);
    return;
  }
  switch (type.Kind()) {
    case TypeKind::Object:
      // Nested objects are already dynamic objects, and lists keep their parse-tree elements.
      *static_cast<Value*>(target) = Value(std::move(map));
      return;
    case TypeKind::Optional:
    case TypeKind::Pointer:
      // The wrapper adds no level of JSON nesting, so the depth stays the same.
      return ToObject(std::move(map), *type.ElementType(), type.Optional()->Emplace(target), depth);
    case TypeKind::Dictionary:
      return ChangeDictionary(type, std::move(map), target, depth);
    case TypeKind::Class:
    case TypeKind::Struct:
      break;
    default:
      // An empty object stands in for the map because only the kind of the value goes into the
      // message.
      Mismatch(Value(DynamicObject()), type);
  }
  if (type == TypeOf<DataSet>()) {
    auto& set = *static_cast<DataSet*>(target);
    // Each list becomes a table named after its key and other members are skipped: {"A":[],"B":5}
    // adds the single table A. Tables already in the set stay.
    for (auto& [name, value] : map.TakeMembers()) {
      auto* list = value.TryAs<List>();
      if (list == nullptr) continue;
      DataTable table = ToDataTable(std::move(*list));
      table.TableName = name;
      set.Tables.push_back(std::move(table));
    }
    return;
  }
  // The encoder writes from this same list, so members marked JsonFastIgnore cannot be set from
  // JSON either.
  auto properties = JsonEncode::GetCacheInfo(type);
  for (auto& [name, value] : map.TakeMembers()) {
    const MemberInfo* property = nullptr;
    for (const MemberInfo* candidate : *properties) {
      // The first match in list order wins. JSON keys that differ only in case reach the same
      // property and the later one overwrites the earlier: after "id":1,"ID":2 it holds 2.
      if (EqualsIgnoreAsciiCase(candidate->Name(), name)) {
        property = candidate;
        break;
      }
    }
    if (property == nullptr || !property->CanWrite()) continue;
    // The value is converted aside and handed over through SetMove, so a failed conversion leaves
    // this property as it was.
    Value scratch = JsonWalk::Scratch(property->Type());
    ChangeData(property->Type(), std::move(value), scratch.Data(), depth + 1);
    property->SetMove(target, scratch.Data());
  }
}

// Converts one node of the parse tree to `type`. The order of the tests matters: optionals come
// first because null has a meaning of its own for them, then objects, then types with their own
// text form, and Convert takes what is left.
void JsonChange::ChangeData(const TypeInfo& type, Value value, void* target, int depth) {
  CheckDepth(depth);
  if (type.Kind() == TypeKind::Optional || type.Kind() == TypeKind::Pointer) {
    if (value.IsNull()) return type.Optional()->Reset(target);
    return ChangeData(*type.ElementType(), std::move(value), type.Optional()->Emplace(target), depth);
  }
  // From here on the value is null, a scalar or a list. ToObject refuses targets that cannot take
  // an object.
  if (auto* map = value.TryAs<DynamicObject>()) return ToObject(std::move(*map), type, target, depth);
  if (type.Kind() == TypeKind::String || (type.IsPrimitive() && type.Kind() != TypeKind::Char))
    return Convert(type, std::move(value), target);
  if (type.Kind() == TypeKind::Bytes) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(target);
    // Null gives empty bytes, while any other value that is not text is a mismatch.
    bytes = value.IsNull() ? std::vector<uint8_t>() : JsonScalars::FromBase64(Text(value, type));
    return;
  }
  // Color, Point and Guid are read from text alone, so null is a mismatch for them unless an
  // optional around them has already taken it.
  if (type == TypeOf<Color>()) {
    *static_cast<Color*>(target) = ChangeColor(Text(value, type));
    return;
  }
  if (type == TypeOf<Point>()) {
    *static_cast<Point*>(target) = ChangePoint(Text(value, type));
    return;
  }
  if (type == TypeOf<Guid>()) {
    *static_cast<Guid*>(target) = Guid::Parse(Text(value, type));
    return;
  }
  // Has to come before the general list branch and Convert: here a value that is not a list, such
  // as null or 5, gives an empty list and no exception.
  if (type == TypeOf<List>()) {
    *static_cast<List*>(target) = ChangeArrayList(std::move(value));
    return;
  }
  if (auto* list = value.TryAs<List>()) {
    if (type.Kind() == TypeKind::List || type.Kind() == TypeKind::Array)
      return ChangeList(type, std::move(*list), target, depth);
    // Read as a general object a list keeps all its elements, maps as dynamic objects.
    if (type.Kind() == TypeKind::Object) {
      *static_cast<Value*>(target) = std::move(value);
      return;
    }
    Mismatch(value, type);
  }
  Convert(type, std::move(value), target);
}

void JsonChange::ChangeList(const TypeInfo& type, std::vector<Value> list, void* target, int depth) {
  // Elements sit one level deeper. Checking here also covers an empty list, for which no
  // ChangeData call would follow.
  CheckDepth(depth + 1);
  const ListOps& ops = *type.List();
  const TypeInfo& element = *type.ElementType();
  ops.Clear(target);
  if (type.Kind() == TypeKind::Array) {
    // Checked before an element is written but after Clear, so the old content is already gone
    // when this throws. A shorter list leaves the remaining elements as Clear left them.
    if (list.size() > ops.Count(target)) throw FormatException(kTooManyElements);
    for (size_t i = 0; i < list.size(); ++i)
      ChangeData(element, std::move(list[i]), ops.At(target, i), depth + 1);
    return;
  }
  ops.Reserve(target, list.size());
  for (auto& item : list) ChangeData(element, std::move(item), ops.Append(target), depth + 1);
}

void JsonChange::ChangeDictionary(const TypeInfo& type, DynamicObject map, void* target, int depth) {
  CheckDepth(depth + 1);
  const MapOps& ops = *type.Map();
  ops.Clear(target);
  // The callback captures nothing, so what it needs travels through a void pointer to this struct.
  // It lives on the stack and must not be used after the loop.
  struct Context {
    const TypeInfo* key;
    const TypeInfo* mapped;
    DynamicObject::Member* member;
    int depth;
  } context{type.KeyType(), type.MappedType(), nullptr, depth + 1};
  for (auto& member : map.TakeMembers()) {
    context.member = &member;
    bool added = ops.Emplace(target, &context, [](void* raw, void* key, void* mapped) {
      auto* c = static_cast<Context*>(raw);
      // JSON keys are texts and go through the same conversion as text values: for an int32 key,
      // "12" becomes 12.
      ChangeData(*c->key, Value(c->member->first), key, c->depth);
      ChangeData(*c->mapped, std::move(c->member->second), mapped, c->depth);
    });
    // Keys are compared after conversion, so different JSON texts can collide: with Point as the
    // key type, "1,2" and "1, 2" are the same point.
    if (!added) throw FormatException(kDuplicateKey);
  }
}

std::vector<Value> JsonChange::ChangeArrayList(Value value) {
  if (auto* list = value.TryAs<List>()) return std::move(*list);
  return {};
}

Color JsonChange::ChangeColor(std::string_view text) {
  auto fail = [&]() -> Color { throw FormatException("无法将文本“" + std::string(text) + "”转换为颜色。"); };
  auto byte = [&](std::string_view part) {
    part = Trim(part);
    int number = -1;
    auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // from_chars stops at the first foreign character, so ptr must have reached the end. "12x"
    // fails on that and "256" on the limit.
    if (error != std::errc() || ptr != part.data() + part.size() || number < 0 || number > kOpaque) fail();
    return static_cast<uint8_t>(number);
  };
  if (text.starts_with('#')) {
    std::string_view digits = text.substr(1);
    uint32_t argb = 0;
    // The digits must fit 32 bits: "#FFFFFFFF" is read, while "#100000000" overflows and fails.
    auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), argb, 16);
    if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size()) return fail();
    return Color::FromArgb(argb);
  }
  std::vector<std::string_view> parts;
  // Splits at every comma and keeps empty parts: "1,,3" gives three parts, and the empty one then
  // fails in `byte`.
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Four parts put alpha first, as the encoder writes a color that is not opaque. Any count other
  // than three or four goes on to the name lookup.
  if (parts.size() == 4)
    return Color::FromArgb(byte(parts[0]), byte(parts[1]), byte(parts[2]), byte(parts[3]));
  if (parts.size() == 3) return Color::FromRgb(byte(parts[0]), byte(parts[1]), byte(parts[2]));
  if (auto named = Color::FromName(Trim(text))) return *named;
  return fail();
}

Point JsonChange::ChangePoint(std::string_view text) {
  size_t comma = text.find(',');
  auto coordinate = [&](std::string_view part) {
    part = Trim(part);
    int32_t number = 0;
    auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error != std::errc() || ptr != part.data() + part.size())
      throw FormatException("无法将文本“" + std::string(text) + "”转换为点。");
    return number;
  };
  // An empty part is never a number, so this call throws and the line below is not reached without
  // a comma.
  if (comma == std::string_view::npos) coordinate({});
  std::string_view rest = text.substr(comma + 1);
  // Text after a second comma is ignored: "3,4,5" gives the point 3,4.
  return Point{coordinate(text.substr(0, comma)), coordinate(rest.substr(0, rest.find(',')))};
}

// Takes the columns from the first object, then makes one row per element, the first included. The
// columns are fixed from then on: a later member with an unknown name is dropped, and a missing or
// null one leaves its cell as the new row had it.
DataTable JsonChange::ToDataTable(std::vector<Value> list) {
  DataTable table;
  if (list.empty()) return table;
  std::unordered_map<std::string, size_t> columns;
  const auto* first = list.front().TryAs<DynamicObject>();
  if (first == nullptr) throw FormatException(kNotAMap);
  for (const auto& [name, value] : *first) {
    columns.emplace(name, table.Columns.size());
    table.Columns.push_back(DataColumn{name, &ColumnType(value)});
  }
  table.Rows.reserve(list.size());
  for (auto& element : list) {
    auto* map = element.TryAs<DynamicObject>();
    if (map == nullptr) throw FormatException(kNotAMap);
    auto& row = table.Rows.emplace_back(table.Columns.size());
    for (auto& [name, value] : map->TakeMembers()) {
      auto column = columns.find(name);
      if (column == columns.end() || value.IsNull()) continue;
      const TypeInfo& columnType = *table.Columns[column->second].DataType;
      if (value.Type() == &columnType) {
        row[column->second] = std::move(value);
        continue;
      }
      // A value of another type is fitted to its column: when the first row holds 1, a later 2.5
      // is rounded to 2.
      Value cell = JsonWalk::Scratch(columnType);
      ChangeData(columnType, std::move(value), cell.Data());
      row[column->second] = std::move(cell);
    }
  }
  return table;
}

}  // namespace Corvane
