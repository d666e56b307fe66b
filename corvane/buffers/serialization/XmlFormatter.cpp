#include <corvane/buffers/serialization/XmlFormatter.h>

#include <charconv>
#include <cmath>
#include <limits>

#include <pugixml.hpp>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/IntegerRange.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/XmlNames.h>
#include <corvane/buffers/values/Guid.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr const char* kTooDeep = "XML数据的嵌套层次过深。";
constexpr const char* kInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kNil = "xsi:nil";
constexpr const char* kTypeAttribute = "xsi:type";
constexpr const char* kSchemaPrefix = "xsd:";
constexpr const char* kItem = "Item";
constexpr const char* kKey = "Key";
constexpr const char* kValue = "Value";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Keeps blank text that is an element's only content, and carriage returns as they are.
constexpr unsigned kParseOptions = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;

void CheckDepth(int depth) {
  if (depth > XmlFormatter::kMaxDepth) throw FormatException(kTooDeep);
}

// The schema names of the kinds that have one; null for the others.
const char* BuiltinName(TypeKind kind) {
  switch (kind) {
    case TypeKind::Bool:
      return "boolean";
    case TypeKind::Char:
      return "char";
    case TypeKind::Int8:
      return "byte";
    case TypeKind::UInt8:
      return "unsignedByte";
    case TypeKind::Int16:
      return "short";
    case TypeKind::UInt16:
      return "unsignedShort";
    case TypeKind::Int32:
      return "int";
    case TypeKind::UInt32:
      return "unsignedInt";
    case TypeKind::Int64:
      return "long";
    case TypeKind::UInt64:
      return "unsignedLong";
    case TypeKind::Float32:
      return "float";
    case TypeKind::Float64:
      return "double";
    case TypeKind::String:
      return "string";
    case TypeKind::DateTime:
      return "dateTime";
    case TypeKind::TimeSpan:
      return "TimeSpan";
    case TypeKind::Bytes:
      return "base64Binary";
    case TypeKind::Object:
      return "anyType";
    default:
      return nullptr;
  }
}

// The kinds a Value may hold in XML: those written as one text.
bool IsSimple(const TypeInfo& type) {
  return type.IsPrimitive() || type.Kind() == TypeKind::String || type.Kind() == TypeKind::DateTime ||
         type.Kind() == TypeKind::TimeSpan;
}

const TypeInfo* SimpleTypeNamed(std::string_view name) {
  static const TypeInfo* const kSimple[] = {
      &TypeOf<bool>(),        &TypeOf<char16_t>(), &TypeOf<int8_t>(),   &TypeOf<uint8_t>(),
      &TypeOf<int16_t>(),     &TypeOf<uint16_t>(), &TypeOf<int32_t>(),  &TypeOf<uint32_t>(),
      &TypeOf<int64_t>(),     &TypeOf<uint64_t>(), &TypeOf<float>(),    &TypeOf<double>(),
      &TypeOf<std::string>(), &TypeOf<DateTime>(), &TypeOf<TimeSpan>(),
  };
  for (const TypeInfo* type : kSimple) {
    if (name == BuiltinName(type->Kind())) return type;
  }
  return nullptr;
}

std::string Capitalized(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

const std::string& CheckedName(const std::string& name) {
  if (!IsXmlName(name)) throw NotSupportedException("“" + name + "”不是有效的XML名称。");
  return name;
}

template <class F>
std::string FloatText(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string TextOf(const TypeInfo& type, const void* value) {
  switch (type.Kind()) {
    case TypeKind::Bool:
      return *static_cast<const bool*>(value) ? "true" : "false";
    case TypeKind::Char:
      return std::to_string(static_cast<unsigned>(*static_cast<const char16_t*>(value)));
    case TypeKind::UInt64:
      return std::to_string(*static_cast<const uint64_t*>(value));
    case TypeKind::Float32:
      return FloatText(*static_cast<const float*>(value));
    case TypeKind::Float64:
      return FloatText(*static_cast<const double*>(value));
    case TypeKind::String: {
      const auto& text = *static_cast<const std::string*>(value);
      if (text.find('\0') != std::string::npos) throw FormatException("XML文本中不能含有字符U+0000。");
      return Utf8::IsValid(text) ? text : Utf8::Decode(text);
    }
    case TypeKind::DateTime:
      return JsonScalars::FormatDate(*static_cast<const DateTime*>(value));
    case TypeKind::TimeSpan:
      return JsonScalars::FormatTimeSpan(*static_cast<const TimeSpan*>(value));
    case TypeKind::Enum:
      return JsonScalars::EnumName(type, value);
    case TypeKind::Bytes:
      return ToBase64(*static_cast<const std::vector<uint8_t>*>(value));
    default:
      return std::to_string(type.ToInt64(value));
  }
}

class Writer {
 public:
  void Content(const TypeInfo& type, const void* value, pugi::xml_node node, int depth) {
    switch (type.Kind()) {
      case TypeKind::Optional:
      case TypeKind::Pointer:
        return Content(*type.ElementType(), type.Optional()->Get(value), node, depth);
      case TypeKind::Object: {
        const auto& boxed = *static_cast<const Value*>(value);
        if (!IsSimple(*boxed.Type())) {
          throw NotSupportedException("XML中的object成员只能是数值、布尔值、文本、日期或时间间隔，而不是“" +
                                      boxed.Type()->FullName() + "”。");
        }
        node.append_attribute(kTypeAttribute) =
            (kSchemaPrefix + XmlFormatter::ElementName(*boxed.Type())).c_str();
        return Content(*boxed.Type(), boxed.Data(), node, depth);
      }
      case TypeKind::List:
      case TypeKind::Array:
        return Sequence(type, value, node, depth + 1);
      case TypeKind::Dictionary:
        return Dictionary(type, value, node, depth + 1);
      case TypeKind::Class:
      case TypeKind::Struct:
        if (type == TypeOf<Guid>()) {
          node.text().set(static_cast<const Guid*>(value)->ToString().c_str());
          return;
        }
        return Composite(type, value, node, depth + 1);
      case TypeKind::Void:
      case TypeKind::Task:
        throw NotSupportedException("XML无法写出类型“" + type.FullName() + "”。");
      default: {
        std::string text = TextOf(type, value);
        if (!text.empty()) node.text().set(text.c_str());
      }
    }
  }

 private:
  // A child named `name` holding the value; an element of a list keeps its place as nil.
  void Child(const TypeInfo& type, const void* value, pugi::xml_node parent, const std::string& name,
             int depth) {
    pugi::xml_node child = parent.append_child(name.c_str());
    if (IsNullObject(type, value)) {
      child.append_attribute(kNil) = "true";
      return;
    }
    Content(type, value, child, depth);
  }

  void Sequence(const TypeInfo& type, const void* value, pugi::xml_node node, int depth) {
    CheckDepth(depth);
    struct Context {
      Writer* writer;
      const TypeInfo* element;
      std::string name;
      pugi::xml_node node;
      int depth;
    } context{this, type.ElementType(), CheckedName(XmlFormatter::ElementName(*type.ElementType())), node,
              depth};
    type.List()->ForEach(value, &context, [](void* raw, const void* item) {
      auto* c = static_cast<Context*>(raw);
      c->writer->Child(*c->element, item, c->node, c->name, c->depth);
    });
  }

  void Dictionary(const TypeInfo& type, const void* value, pugi::xml_node node, int depth) {
    CheckDepth(depth);
    struct Context {
      Writer* writer;
      const TypeInfo* key;
      const TypeInfo* mapped;
      pugi::xml_node node;
      int depth;
    } context{this, type.KeyType(), type.MappedType(), node, depth};
    type.Map()->ForEach(value, &context, [](void* raw, const void* key, const void* mapped) {
      auto* c = static_cast<Context*>(raw);
      pugi::xml_node item = c->node.append_child(kItem);
      c->writer->Child(*c->key, key, item, kKey, c->depth);
      c->writer->Child(*c->mapped, mapped, item, kValue, c->depth);
    });
  }

  void Composite(const TypeInfo& type, const void* value, pugi::xml_node node, int depth) {
    CheckDepth(depth);
    for (const auto& field : type.Fields()) Member(field, field.Address(value), node, depth);
    for (const auto& property : type.Properties()) {
      if (!property.CanRead() || !property.CanWrite()) continue;
      Value scratch = JsonWalk::Scratch(property.Type());
      property.Get(value, scratch.Data());
      Member(property, scratch.Data(), node, depth);
    }
  }

  void Member(const MemberInfo& member, const void* value, pugi::xml_node node, int depth) {
    if (IsNullObject(member.Type(), value)) return;
    Content(member.Type(), value, node.append_child(CheckedName(member.Name()).c_str()), depth);
  }
};

class StringWriter final : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  std::string text;
};

[[noreturn]] void Unconvertible(pugi::xml_node node, const TypeInfo& type) {
  throw FormatException(std::string("XML元素“") + node.name() + "”的内容“" + node.text().get() +
                        "”不能转换为类型“" + type.FullName() + "”。");
}

bool IsNil(pugi::xml_node node) {
  std::string_view nil = Trim(node.attribute(kNil).value());
  return nil == "true" || nil == "1";
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int64_t ParseInteger(std::string_view text, TypeKind kind, pugi::xml_node node, const TypeInfo& type) {
  IntegerRange range = IntegerRange::Of(kind);
  if (text.starts_with('+')) text.remove_prefix(1);
  int64_t number = 0;
  if (ParseNumber(text, number) && range.Holds(number)) return number;
  uint64_t large = 0;
  if (ParseNumber(text, large) && range.Holds(large)) return static_cast<int64_t>(large);
  Unconvertible(node, type);
}

template <class F>
F ParseFloat(std::string_view text, pugi::xml_node node, const TypeInfo& type) {
  if (text == "NaN") return std::numeric_limits<F>::quiet_NaN();
  if (text == "INF") return std::numeric_limits<F>::infinity();
  if (text == "-INF") return -std::numeric_limits<F>::infinity();
  if (text.starts_with('+')) text.remove_prefix(1);
  F number = 0;
  // from_chars also reads "inf" and "nan", which are not schema numbers.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == '.') ||
      !ParseNumber(text, number))
    Unconvertible(node, type);
  return number;
}

class Reader {
 public:
  /// A boxed root holds the simple type its element is named after.
  static void BoxedRoot(pugi::xml_node root, Value& target) {
    if (IsNil(root)) {
      target = Value();
      return;
    }
    const TypeInfo* type = SimpleTypeNamed(root.name());
    if (type == nullptr)
      throw FormatException(std::string("XML的根元素“") + root.name() + "”不是简单类型的元素。");
    Value value = type->CreateValue();
    Simple(*type, root, value.Data());
    target = std::move(value);
  }

  void Read(const TypeInfo& type, pugi::xml_node node, void* target, int depth) {
    if (IsNil(node)) return SetEmpty(type, target);
    switch (type.Kind()) {
      case TypeKind::Optional:
      case TypeKind::Pointer:
        return Read(*type.ElementType(), node, type.Optional()->Emplace(target), depth);
      case TypeKind::Object:
        return Boxed(node, *static_cast<Value*>(target));
      case TypeKind::List:
      case TypeKind::Array:
        return Sequence(type, node, target, depth + 1);
      case TypeKind::Dictionary:
        return Dictionary(type, node, target, depth + 1);
      case TypeKind::Class:
      case TypeKind::Struct:
        if (type == TypeOf<Guid>()) {
          try {
            *static_cast<Guid*>(target) = Guid::Parse(node.text().get());
          } catch (const FormatException&) {
            Unconvertible(node, type);
          }
          return;
        }
        return Composite(type, node, target, depth + 1);
      case TypeKind::Void:
      case TypeKind::Task:
        throw NotSupportedException("XML无法读入类型“" + type.FullName() + "”。");
      default:
        return Simple(type, node, target);
    }
  }

 private:
  static void Simple(const TypeInfo& type, pugi::xml_node node, void* target) {
    std::string_view raw = node.text().get();
    if (type.Kind() == TypeKind::String) {
      *static_cast<std::string*>(target) = raw;
      return;
    }
    std::string_view text = Trim(raw);
    try {
      switch (type.Kind()) {
        case TypeKind::Bool:
          if (text == "true" || text == "1") {
            *static_cast<bool*>(target) = true;
          } else if (text == "false" || text == "0") {
            *static_cast<bool*>(target) = false;
          } else {
            Unconvertible(node, type);
          }
          return;
        case TypeKind::Char:
          *static_cast<char16_t*>(target) =
              static_cast<char16_t>(ParseInteger(text, TypeKind::Char, node, type));
          return;
        case TypeKind::Float32:
          *static_cast<float*>(target) = ParseFloat<float>(text, node, type);
          return;
        case TypeKind::Float64:
          *static_cast<double*>(target) = ParseFloat<double>(text, node, type);
          return;
        case TypeKind::DateTime:
          *static_cast<DateTime*>(target) = JsonScalars::ParseDate(text);
          return;
        case TypeKind::TimeSpan:
          *static_cast<TimeSpan*>(target) = JsonScalars::ParseTimeSpan(text);
          return;
        case TypeKind::Bytes:
          *static_cast<std::vector<uint8_t>*>(target) = ByBase64ToBytes(text);
          return;
        case TypeKind::Enum:
          for (const auto& member : type.EnumMembers()) {
            if (member.Name == text) return type.FromInt64(target, member.Value);
          }
          return type.FromInt64(target, ParseInteger(text, type.ElementType()->Kind(), node, type));
        default:
          return type.FromInt64(target, ParseInteger(text, type.Kind(), node, type));
      }
    } catch (const FormatException&) {
      Unconvertible(node, type);
    }
  }

  static void Boxed(pugi::xml_node node, Value& target) {
    std::string_view name = node.attribute(kTypeAttribute).value();
    if (name.empty()) {
      target = Value(std::string(node.text().get()));
      return;
    }
    const TypeInfo* type = name.starts_with(kSchemaPrefix) ? SimpleTypeNamed(name.substr(4)) : nullptr;
    if (type == nullptr) throw FormatException("XML中的类型“" + std::string(name) + "”不受支持。");
    Value value = type->CreateValue();
    Simple(*type, node, value.Data());
    target = std::move(value);
  }

  void Sequence(const TypeInfo& type, pugi::xml_node node, void* target, int depth) {
    CheckDepth(depth);
    const ListOps& list = *type.List();
    const TypeInfo& element = *type.ElementType();
    std::string name = XmlFormatter::ElementName(element);
    list.Clear(target);
    size_t count = 0;
    for (pugi::xml_node child : node.children(name.c_str())) {
      if (type.Kind() == TypeKind::Array) {
        if (count == list.Count(target)) throw FormatException("XML数组的元素多于固定长度数组的长度。");
        Read(element, child, list.At(target, count++), depth);
      } else {
        Read(element, child, list.Append(target), depth);
      }
    }
  }

  void Dictionary(const TypeInfo& type, pugi::xml_node node, void* target, int depth) {
    CheckDepth(depth);
    const MapOps& map = *type.Map();
    map.Clear(target);
    struct Context {
      Reader* reader;
      const TypeInfo* key;
      const TypeInfo* mapped;
      pugi::xml_node item;
      int depth;
    } context{this, type.KeyType(), type.MappedType(), {}, depth};
    for (pugi::xml_node item : node.children(kItem)) {
      if (!item.child(kKey)) throw FormatException("XML字典的项缺少Key元素。");
      context.item = item;
      bool added = map.Emplace(target, &context, [](void* raw, void* key, void* mapped) {
        auto* c = static_cast<Context*>(raw);
        c->reader->Read(*c->key, c->item.child(kKey), key, c->depth);
        if (pugi::xml_node value = c->item.child(kValue))
          c->reader->Read(*c->mapped, value, mapped, c->depth);
      });
      if (!added) throw FormatException("XML字典中含有重复的键。");
    }
  }

  void Composite(const TypeInfo& type, pugi::xml_node node, void* target, int depth) {
    CheckDepth(depth);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const MemberInfo* member = Writable(type, child.name());
      if (member == nullptr) continue;
      if (void* field = member->Address(target)) {
        Read(member->Type(), child, field, depth);
        continue;
      }
      Value scratch = JsonWalk::Scratch(member->Type());
      if (member->CanRead()) member->Get(target, scratch.Data());
      Read(member->Type(), child, scratch.Data(), depth);
      member->SetMove(target, scratch.Data());
    }
  }

  // A property with getter and setter before a field of that name.
  static const MemberInfo* Writable(const TypeInfo& type, std::string_view name) {
    const MemberInfo* property = type.FindProperty(name);
    if (property != nullptr && property->CanWrite() && property->CanRead()) return property;
    return type.FindField(name);
  }
};

}  // namespace

std::string XmlFormatter::ElementName(const TypeInfo& type) {
  if (const char* name = BuiltinName(type.Kind())) return name;
  switch (type.Kind()) {
    case TypeKind::Optional:
    case TypeKind::Pointer:
      return ElementName(*type.ElementType());
    case TypeKind::List:
    case TypeKind::Array:
      return "ArrayOf" + Capitalized(ElementName(*type.ElementType()));
    case TypeKind::Dictionary:
      return "DictionaryOf" + Capitalized(ElementName(*type.KeyType())) +
             Capitalized(ElementName(*type.MappedType()));
    default: {
      std::string name = type.Name();
      size_t tick = name.find('`');
      if (tick == std::string::npos) return name;
      name.erase(tick);
      name += "Of";
      for (const TypeInfo* argument : type.GenericArguments()) name += Capitalized(ElementName(*argument));
      return name;
    }
  }
}

std::string XmlFormatter::Serialize(const TypeInfo& type, const void* value) {
  auto [runtime, held] = HeldValue(type, value);
  if (runtime == nullptr) throw ArgumentNullException("obj");
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = document.append_child(CheckedName(ElementName(*runtime)).c_str());
  root.append_attribute("xmlns:xsi") = kInstanceNamespace;
  root.append_attribute("xmlns:xsd") = kSchemaNamespace;
  Writer().Content(*runtime, held, root, 0);
  StringWriter out;
  document.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return std::move(out.text);
}

void XmlFormatter::Deserialize(std::string_view xml, const TypeInfo& type, void* target) {
  if (xml.starts_with(kByteOrderMark)) xml.remove_prefix(kByteOrderMark.size());
  std::string decoded;
  if (!Utf8::IsValid(xml)) {
    decoded = Utf8::Decode(xml);
    xml = decoded;
  }
  pugi::xml_document document;
  pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed) {
    throw FormatException(std::string("XML文档格式错误：") + parsed.description() + "，位置：第" +
                          std::to_string(parsed.offset) + "个字节。");
  }
  pugi::xml_node root = document.document_element();
  if (type.Kind() == TypeKind::Object) return Reader::BoxedRoot(root, *static_cast<Value*>(target));
  std::string expected = ElementName(type);
  if (expected != root.name()) {
    throw FormatException(std::string("XML的根元素“") + root.name() + "”不是类型“" + type.FullName() +
                          "”的元素“" + expected + "”。");
  }
  Reader().Read(type, root, target, 0);
}

Value XmlFormatter::Deserialize(std::string_view xml, const TypeInfo& type) {
  if (type.Kind() == TypeKind::Object) {
    Value value;
    Deserialize(xml, type, &value);
    return value;
  }
  Value value = type.CreateValue();
  Deserialize(xml, type, value.Data());
  return value;
}

}  // namespace Corvane
