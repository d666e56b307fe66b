/*
 * Writes values as JSON text appended to a caller's string, guided by TypeInfo. The JsonEncode
 * functions set up a short-lived Encoder, whose Code method switches on the kind of type: it
 * writes scalars itself, unwraps optionals and boxed values, and passes containers to Sequence,
 * Dictionary and Composite, which come back to Code for their parts. Depth grows with each nested
 * container and is checked there, so objects that lead back to themselves end in an exception.
 * GetCacheInfo supplies the list of properties per type, both here and to JsonChange when it
 * reads.
 */
#include <charconv>
#include <cmath>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/fastjson/JsonFastCodec.h>
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>
#include <corvane/buffers/serialization/fastjson/JsonFastIgnore.h>
#include <corvane/buffers/values/Color.h>
#include <corvane/buffers/values/DataSet.h>
#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/buffers/values/Guid.h>
#include <corvane/buffers/values/Point.h>
#include <corvane/core/collections/ConcurrentDictionary.h>

namespace Corvane {

namespace {

using PropertyList = std::shared_ptr<const std::vector<const MemberInfo*>>;

constexpr int kOpaque = 255;

void CheckDepth(int depth) {
  if (depth > JsonFastConverter::kMaxDepth) throw FormatException(JsonWalk::kTooDeepText);
}

// A template so that a float is formatted as a float: 0.1f gives "0.1", where widening it to
// double first would give 0.10000000149011612.
template <class F>
void AppendFloat(F value, std::string& out) {
  // JSON has no form for NaN and the infinities. Reading the null into a float or double target
  // gives NaN, so an infinity does not survive the round trip.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // "-0" would read back as the integer 0.
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
    return;
  }
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

class Encoder {
 public:
  // Keeps a reference to the output and a view of the format, so both must outlive the encoder.
  Encoder(std::string& out, std::string_view timeFormat) : m_out(out), m_timeFormat(timeFormat) {}

  void Code(const TypeInfo& type, const void* value, int depth) {
    switch (type.Kind()) {
      case TypeKind::Void:
        m_out += "null";
        return;
      case TypeKind::Optional:
      case TypeKind::Pointer: {
        const void* held = type.Optional()->Get(value);
        if (held == nullptr) {
          m_out += "null";
          return;
        }
        // Unwrapping an optional or a boxed value writes no bracket, so the depth stays the same.
        return Code(*type.ElementType(), held, depth);
      }
      case TypeKind::Object: {
        const auto& boxed = *static_cast<const Value*>(value);
        if (boxed.IsNull()) {
          m_out += "null";
          return;
        }
        return Code(*boxed.Type(), boxed.Data(), depth);
      }
      case TypeKind::Enum:
        // The whole underlying value, so that 64-bit enumerations keep their high bits.
        if (type.ElementType()->Kind() == TypeKind::UInt64) {
          // ToInt64 hands over the bits as a signed number; the cast restores the amount, so bits
          // that read as -1 are written as 18446744073709551615.
          m_out += std::to_string(static_cast<uint64_t>(type.ToInt64(value)));
        } else {
          m_out += std::to_string(type.ToInt64(value));
        }
        return;
      case TypeKind::Bytes:
        return JsonScalars::AppendQuoted(ToBase64(*static_cast<const std::vector<uint8_t>*>(value)), m_out);
      case TypeKind::Array:
      case TypeKind::List:
        return Sequence(type, value, depth + 1);
      case TypeKind::String:
        return JsonScalars::AppendQuoted(*static_cast<const std::string*>(value), m_out);
      case TypeKind::Char:
        return JsonScalars::AppendQuoted(JsonScalars::FormatChar(*static_cast<const char16_t*>(value)),
                                         m_out);
      case TypeKind::Bool:
        m_out += *static_cast<const bool*>(value) ? "true" : "false";
        return;
      case TypeKind::DateTime:
        m_out += '"';
        m_out += DateTimeFormat::Format(*static_cast<const DateTime*>(value), m_timeFormat);
        m_out += '"';
        return;
      case TypeKind::TimeSpan:
        return JsonScalars::AppendQuoted(JsonScalars::FormatTimeSpan(*static_cast<const TimeSpan*>(value)),
                                         m_out);
      case TypeKind::Int8:
      case TypeKind::UInt8:
      case TypeKind::Int16:
      case TypeKind::UInt16:
      case TypeKind::Int32:
      case TypeKind::UInt32:
      case TypeKind::Int64:
        m_out += std::to_string(type.ToInt64(value));
        return;
      // Kept apart from the other integers because the upper half of its range would come out
      // negative through ToInt64.
      case TypeKind::UInt64:
        m_out += std::to_string(*static_cast<const uint64_t*>(value));
        return;
      case TypeKind::Float32:
        return AppendFloat(*static_cast<const float*>(value), m_out);
      case TypeKind::Float64:
        return AppendFloat(*static_cast<const double*>(value), m_out);
      case TypeKind::Dictionary:
        return Dictionary(type, value, depth + 1);
      case TypeKind::Class:
      case TypeKind::Struct:
        return Composite(type, value, depth + 1);
      default:
        throw NotSupportedException("JSON无法写出类型“" + type.FullName() + "”。");
    }
  }

  // Writes an array with one object per row, repeating the column names in each. A table without
  // rows becomes [], so its column names are not written.
  void Table(const DataTable& table, int depth) {
    CheckDepth(depth);
    m_out += '[';
    for (size_t row = 0; row < table.Rows.size(); ++row) {
      if (row != 0) m_out += ',';
      m_out += '{';
      const auto& cells = table.Rows[row];
      for (size_t column = 0; column < table.Columns.size(); ++column) {
        if (column != 0) m_out += ',';
        JsonScalars::AppendQuoted(table.Columns[column].ColumnName, m_out);
        m_out += ':';
        // A row may have fewer cells than there are columns; the missing ones are written as null,
        // so that each object has the same keys. Cells beyond the last column are left out.
        if (column < cells.size()) {
          // Cells are Values, so this goes through the boxed case of Code to the type each one
          // holds. The added level stands for the row's object.
          Code(TypeOf<Value>(), &cells[column], depth + 1);
        } else {
          m_out += "null";
        }
      }
      m_out += '}';
    }
    m_out += ']';
  }

 private:
  void Sequence(const TypeInfo& type, const void* value, int depth) {
    CheckDepth(depth);
    // The callback captures nothing and gets its state through this struct on the stack, so
    // ForEach must be done with it before this method returns.
    struct Context {
      Encoder* encoder;
      const TypeInfo* element;
      int depth;
      bool first;
    } context{this, type.ElementType(), depth, true};
    m_out += '[';
    type.List()->ForEach(value, &context, [](void* raw, const void* item) {
      auto* c = static_cast<Context*>(raw);
      if (!c->first) c->encoder->m_out += ',';
      c->first = false;
      c->encoder->Code(*c->element, item, c->depth);
    });
    m_out += ']';
  }

  void Dictionary(const TypeInfo& type, const void* value, int depth) {
    CheckDepth(depth);
    struct Context {
      Encoder* encoder;
      const TypeInfo* key;
      const TypeInfo* mapped;
      int depth;
      bool first;
    } context{this, type.KeyType(), type.MappedType(), depth, true};
    m_out += '{';
    type.Map()->ForEach(value, &context, [](void* raw, const void* key, const void* mapped) {
      auto* c = static_cast<Context*>(raw);
      if (!c->first) c->encoder->m_out += ',';
      c->first = false;
      // JSON keys must be texts, so a key is first turned into plain text and then quoted and
      // escaped here: the integer 12 becomes "12".
      JsonScalars::AppendQuoted(c->encoder->KeyText(*c->key, key, c->depth), c->encoder->m_out);
      c->encoder->m_out += ':';
      c->encoder->Code(*c->mapped, mapped, c->depth);
    });
    m_out += '}';
  }

  // The key's own text form: names for enumerations, True and False for bools.
  std::string KeyText(const TypeInfo& type, const void* key, int depth) {
    switch (type.Kind()) {
      case TypeKind::String:
        return *static_cast<const std::string*>(key);
      case TypeKind::Char:
        return JsonScalars::FormatChar(*static_cast<const char16_t*>(key));
      case TypeKind::Bool:
        return *static_cast<const bool*>(key) ? "True" : "False";
      case TypeKind::Enum:
        return JsonScalars::EnumName(type, key);
      case TypeKind::DateTime:
        return DateTimeFormat::Format(*static_cast<const DateTime*>(key), m_timeFormat);
      case TypeKind::TimeSpan:
        return JsonScalars::FormatTimeSpan(*static_cast<const TimeSpan*>(key));
      case TypeKind::Optional:
      case TypeKind::Pointer: {
        const void* held = type.Optional()->Get(key);
        // A null key becomes the empty text, the same as an empty string key.
        return held == nullptr ? std::string() : KeyText(*type.ElementType(), held, depth);
      }
      case TypeKind::Object: {
        const auto& boxed = *static_cast<const Value*>(key);
        return boxed.IsNull() ? std::string() : KeyText(*boxed.Type(), boxed.Data(), depth);
      }
      default: {
        // Needs its own branch because Code would already put the text in quotes, which would then
        // be escaped as part of the key.
        if (type == TypeOf<Guid>()) return static_cast<const Guid*>(key)->ToString();
        std::string text;
        // A second encoder writes into a buffer of its own, since the key still has to be escaped
        // before it joins the output. Passing on the depth keeps the nesting limit in force.
        Encoder(text, m_timeFormat).Code(type, key, depth);
        return text;
      }
    }
  }

  void Composite(const TypeInfo& type, const void* value, int depth) {
    CheckDepth(depth);
    // These types are classes or structs as well, so they must be tested before the general
    // property loop, which would write out their properties.
    if (type == TypeOf<DataTable>()) return Table(*static_cast<const DataTable*>(value), depth);
    if (type == TypeOf<DataSet>()) return Tables(*static_cast<const DataSet*>(value), depth);
    if (type == TypeOf<Guid>())
      return JsonScalars::AppendQuoted(static_cast<const Guid*>(value)->ToString(), m_out);
    if (type == TypeOf<Color>()) return ColorText(*static_cast<const Color*>(value));
    if (type == TypeOf<Point>()) {
      const auto& point = *static_cast<const Point*>(value);
      // The point 3,4 is written as the text "3,4", the form that ChangePoint reads.
      m_out += '"' + std::to_string(point.X) + ',' + std::to_string(point.Y) + '"';
      return;
    }
    m_out += '{';
    bool first = true;
    // No local variable holds the shared pointer; the cache entry keeps the list alive during the
    // loop, so entries must not be dropped from the cache.
    for (const MemberInfo* property : *JsonEncode::GetCacheInfo(type)) {
      // Skipped before the comma is written, so a property that cannot be read leaves no stray
      // comma.
      if (!property->CanRead()) continue;
      if (!first) m_out += ',';
      first = false;
      JsonScalars::AppendQuoted(property->Name(), m_out);
      m_out += ':';
      // Get fills an object of the property's type, so one has to be built first. Code then reads
      // from that scratch value and not from the owner.
      Value scratch = JsonWalk::Scratch(property->Type());
      property->Get(value, scratch.Data());
      Code(property->Type(), scratch.Data(), depth);
    }
    m_out += '}';
  }

  // Writes one member per table, its name as the key and its rows as the array, which is the form
  // ToObject expects for a DataSet. Composite has already checked this level, and Table checks the
  // next.
  void Tables(const DataSet& set, int depth) {
    m_out += '{';
    for (size_t i = 0; i < set.Tables.size(); ++i) {
      if (i != 0) m_out += ',';
      JsonScalars::AppendQuoted(set.Tables[i].TableName, m_out);
      m_out += ':';
      Table(set.Tables[i], depth + 1);
    }
    m_out += '}';
  }

  void ColorText(const Color& color) {
    m_out += '"';
    // Alpha goes first and only when the color is not opaque: alpha 128 with 1, 2, 3 gives
    // "128,1,2,3", and full alpha gives "1,2,3". ChangeColor tells the forms apart by the number
    // of parts.
    if (color.A != kOpaque) m_out += std::to_string(color.A) + ',';
    m_out += std::to_string(color.R) + ',' + std::to_string(color.G) + ',' + std::to_string(color.B);
    m_out += '"';
  }

  std::string& m_out;
  std::string_view m_timeFormat;
};

}  // namespace

// Appends to `builder` without clearing it. When an exception is thrown, the text written up to
// then stays in it.
void JsonEncode::CodeObject(const TypeInfo& type, const void* value, std::string& builder,
                            std::string_view timeFormat, int depth) {
  Encoder(builder, timeFormat).Code(type, value, depth);
}

void JsonEncode::CodeDataTable(const DataTable& table, std::string& builder, std::string_view timeFormat,
                               int depth) {
  // The added level matches what Code gives a table that it reaches through Composite, so both
  // ways meet the depth limit at the same point.
  Encoder(builder, timeFormat).Table(table, depth + 1);
}

// Builds the property list of a type on first use and hands out the shared copy later. The list is
// const once stored, so callers can read it without a lock. Its order decides the order of the
// written members and which property wins a match that ignores case.
PropertyList JsonEncode::GetCacheInfo(const TypeInfo& type) {
  static auto* cache = new ConcurrentDictionary<const TypeInfo*, PropertyList>();  // lives for the process
  return cache->GetOrAdd(&type, [&] {
    auto properties = std::make_shared<std::vector<const MemberInfo*>>();
    for (const MemberInfo& property : type.Properties()) {
      // Stores addresses and not copies, so the type's own property storage must stay in place as
      // long as the cache does.
      if (!property.Attributes().Has<JsonFastIgnore>()) properties->push_back(&property);
    }
    return PropertyList(std::move(properties));
  });
}

}  // namespace Corvane
