/*
 * Writes values as XML-RPC call and response documents and reads such documents back into
 * described types. On the way out WriteValue walks a value by its TypeKind and fills a pugixml
 * tree, which Save turns into text. On the way in Load parses the text, ContentOf finds what a
 * value element holds, and Read converts it towards the wanted type, asking Natural where the
 * element's name decides the type. Both directions pass along a depth that CheckDepth bounds.
 * Nodes are handles into their document, so the document must outlive their use.
 */
#include <corvane/webrpc/xmlrpc/XmlDataTool.h>

#include <any>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/buffers/values/AsciiCase.h>
#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/core/DateTime.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/webrpc/common/NumberText.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>

namespace Corvane {

namespace {

constexpr const char* kDatePattern = "yyyyMMdd'T'HH:mm:ss";
constexpr const char* kDashedDatePattern = "yyyy-MM-dd'T'HH:mm:ss";
constexpr const char* kTooDeepText = "XML-RPC数据的嵌套层次过深。";
constexpr const char* kNoResultText = "XML-RPC响应中没有结果。";
// White space that is an element's sole content is kept, so a string of two spaces survives, while
// the indentation between elements makes no text nodes.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Depth 64 still passes and 65 throws. This ends the recursion for a boxed value that contains
// itself, which would otherwise exhaust the stack.
void CheckDepth(int depth) {
  if (depth > XmlDataTool::kMaxDepth) throw FormatException(kTooDeepText);
}

// ---- writing ----

void CheckXmlText(std::string_view text) {
  // The loop has no step of its own: Utf8::Next moves the position past the character it decodes.
  for (size_t at = 0; at < text.size();) {
    std::optional<uint32_t> code = Utf8::Next(text, at);
    if (!code) throw FormatException("XML-RPC文本不是有效的UTF-8。");
    uint32_t c = *code;
    // These are the characters of XML 1.0: tab, LF and CR among the controls, then everything from
    // the space up except surrogates, U+FFFE and U+FFFF.
    bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                   (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed) throw FormatException("XML-RPC文本包含XML不允许的字符。");
  }
}

// The check must come first: set_value takes a C string and would cut the text at a NUL, which
// CheckXmlText refuses. Markup characters need no care here, since pugixml escapes them on saving.
void SetText(pugi::xml_node element, std::string_view text) {
  CheckXmlText(text);
  element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void AddScalar(pugi::xml_node value, const char* name, std::string_view text) {
  SetText(value.append_child(name), text);
}

// The element follows the number's size, not its declared type: 2147483647 is written as i4 and
// 2147483648 as i8, even when both come from 64-bit fields.
void AddInteger(pugi::xml_node value, int64_t number) {
  bool small = number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
  AddScalar(value, small ? "i4" : "i8", NumberText(number));
}

void WriteValue(pugi::xml_node value, const TypeInfo& type, const void* data, int depth);

// Writes fields before properties. A field is read in place through its address inside the record,
// while a property yields a temporary Value that lives until its member is written.
void WriteMembers(pugi::xml_node value, const TypeInfo& type, const void* data, int depth) {
  pugi::xml_node container = value.append_child("struct");
  auto writeMember = [&](const MemberInfo& member, const Value& memberValue) {
    pugi::xml_node entry = container.append_child("member");
    SetText(entry.append_child("name"), member.Name());
    pugi::xml_node inner = entry.append_child("value");
    // A null property keeps its member with an empty value element, so the name still appears in
    // the struct.
    if (memberValue.HasValue()) WriteValue(inner, *memberValue.Type(), memberValue.Data(), depth + 1);
  };
  for (const auto& field : type.Fields()) {
    pugi::xml_node entry = container.append_child("member");
    SetText(entry.append_child("name"), field.Name());
    WriteValue(entry.append_child("value"), field.Type(), field.Address(data), depth + 1);
  }
  for (const auto& property : type.Properties()) {
    if (property.CanRead()) writeMember(property, property.GetValue(data));
  }
}

// Fills an existing value element and leaves it empty when there is no data. Optionals, pointers
// and boxed values write into the same element but still use up a level of depth, so a chain of
// wrappers is bounded too.
void WriteValue(pugi::xml_node value, const TypeInfo& type, const void* data, int depth) {
  CheckDepth(depth);
  if (data == nullptr) return;
  switch (type.Kind()) {
    case TypeKind::Void:
      return;
    case TypeKind::Bool:
      AddScalar(value, "boolean", *static_cast<const bool*>(data) ? "1" : "0");
      return;
    case TypeKind::Int8:
    case TypeKind::UInt8:
    case TypeKind::Int16:
    case TypeKind::UInt16:
    case TypeKind::Int32:
    case TypeKind::UInt32:
    case TypeKind::Int64:
    case TypeKind::Enum:
      AddInteger(value, type.ToInt64(data));
      return;
    case TypeKind::UInt64: {
      uint64_t number = *static_cast<const uint64_t*>(data);
      // Checked before the cast below, which would turn 9223372036854775808 into a negative
      // number.
      if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw FormatException("XML-RPC的i8无法表示" + std::to_string(number) + "。");
      AddInteger(value, static_cast<int64_t>(number));
      return;
    }
    case TypeKind::Float32:
    case TypeKind::Float64: {
      double number = type.Kind() == TypeKind::Float32 ? *static_cast<const float*>(data)
                                                       : *static_cast<const double*>(data);
      if (!std::isfinite(number)) throw FormatException("XML-RPC的double不能是NaN或无穷大。");
      AddScalar(value, "double", NumberText(number));
      return;
    }
    case TypeKind::Char: {
      std::string text;
      Utf8::Append(*static_cast<const char16_t*>(data), text);
      AddScalar(value, "string", text);
      return;
    }
    case TypeKind::String:
      AddScalar(value, "string", *static_cast<const std::string*>(data));
      return;
    case TypeKind::DateTime:
      AddScalar(value, "dateTime.iso8601",
                DateTimeFormat::Format(*static_cast<const DateTime*>(data), kDatePattern));
      return;
    case TypeKind::Bytes: {
      const auto& bytes = *static_cast<const std::vector<uint8_t>*>(data);
      AddScalar(value, "base64", ToBase64(bytes));
      return;
    }
    case TypeKind::List:
    case TypeKind::Array: {
      pugi::xml_node list = value.append_child("array").append_child("data");
      // ForEach takes a plain callback and a context pointer, so the lambda can capture nothing.
      // This struct carries the target node, the element type and the depth to it.
      struct Visit {
        pugi::xml_node List;
        const TypeInfo* Element;
        int Depth;
      } visit{list, type.ElementType(), depth};
      type.List()->ForEach(data, &visit, [](void* context, const void* element) {
        auto* state = static_cast<Visit*>(context);
        WriteValue(state->List.append_child("value"), *state->Element, element, state->Depth + 1);
      });
      return;
    }
    case TypeKind::Optional:
    case TypeKind::Pointer:
      // An empty optional or null pointer adds nothing, so its value element stays empty, as for
      // null.
      if (type.Optional()->HasValue(data))
        WriteValue(value, *type.ElementType(), type.Optional()->Get(data), depth + 1);
      return;
    case TypeKind::Object: {
      // A boxed value is written by the type it holds at run time, not as a box of its own.
      const auto& boxed = *static_cast<const Value*>(data);
      if (boxed.HasValue()) WriteValue(value, *boxed.Type(), boxed.Data(), depth + 1);
      return;
    }
    case TypeKind::Class:
    case TypeKind::Struct:
      WriteMembers(value, type, data, depth);
      return;
    default:
      throw NotSupportedException("XML-RPC没有" + type.FullName() + "类型的形式。");
  }
}

std::string Save(const pugi::xml_document& document, bool indented) {
  std::ostringstream out;
  // The flag suppresses just the declaration that pugixml would add by itself. One put into the
  // tree by NewDocument is still written, and CreateParam, which adds none, gets bare XML.
  unsigned flags = pugi::format_no_declaration | (indented ? pugi::format_indent : pugi::format_raw);
  document.save(out, "  ", flags, pugi::encoding_utf8);
  // The writer leaves CR as it is, which readers turn into LF; the document's own line breaks
  // are LF, so every CR is content.
  std::string text = out.str();
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // As an example, a CR followed by LF is saved as &#13; and then the LF, so a reader gets both
    // characters back instead of a single LF.
    if (c == '\r') {
      escaped += "&#13;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

pugi::xml_node NewDocument(pugi::xml_document& document, const char* root) {
  // The declaration is appended before the root because XML allows it at the very start of a
  // document only.
  document.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
  return document.append_child(root);
}

// ---- reading ----

std::string TextOf(pugi::xml_node node) {
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
  std::string text;
  for (pugi::xml_node child : node.children()) {
    // Joins the pieces when a CDATA section or a comment splits the text: ab followed by a CDATA
    // section holding c gives abc. Text inside nested elements is not included.
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

/// The content of a `value` element: its first element, else its text node, else nothing.
pugi::xml_node ContentOf(pugi::xml_node value) {
  for (pugi::xml_node child : value.children()) {
    if (child.type() == pugi::node_element) return child;
  }
  for (pugi::xml_node child : value.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child;
  }
  // The empty node stands for an empty value, which Read answers with the type's default. Lookups
  // on an empty node give empty nodes again, so callers chain them without checks.
  return {};
}

// The result may be a null Value, so ReadList, ReadStruct and Wrapped test HasValue before they
// store what they read.
Value DefaultOf(const TypeInfo& type) {
  if (type.IsValueType() && type.CanCreate()) return type.CreateValue();
  return Value();
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  // Text of white space alone finds no begin, and substr would throw for that position, so this
  // case returns an empty string.
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Reads a whole number text in a form that does not depend on the locale. from_chars accepts
// neither leading white space nor a plus sign, so both are removed first: " +42 " gives 42.
template <class N>
N ParseNumber(const std::string& text, const char* what) {
  std::string trimmed = Trimmed(text);
  N number{};
  const char* begin = trimmed.data();
  if (!trimmed.empty() && trimmed[0] == '+') ++begin;
  auto [end, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), number);
  // The number must use up the whole text. 12abc stops early, an empty text has no digits and a
  // number too large for N reports an error, so all three throw.
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || begin == end)
    throw FormatException("XML-RPC的" + std::string(what) + "无法读取：" + trimmed);
  return number;
}

// Being noreturn lets Read end with this call without returning a value.
[[noreturn]] void DoesNotFit(const std::string& text, const TypeInfo& type) {
  throw InvalidCastException("XML-RPC的值" + text + "不能转换为" + type.FullName() + "类型。");
}

// Tells whether a number fits an integer or character kind: 300 fits Int16 but not UInt8. UInt64
// needs the lower bound alone, as an int64_t cannot exceed its maximum. Unlisted kinds answer
// true, so callers must rule out non-integer kinds themselves.
bool InRange(int64_t number, TypeKind kind) {
  switch (kind) {
    case TypeKind::Int8:
      return number >= INT8_MIN && number <= INT8_MAX;
    case TypeKind::UInt8:
      return number >= 0 && number <= UINT8_MAX;
    case TypeKind::Int16:
      return number >= INT16_MIN && number <= INT16_MAX;
    case TypeKind::UInt16:
    case TypeKind::Char:
      return number >= 0 && number <= UINT16_MAX;
    case TypeKind::Int32:
      return number >= INT32_MIN && number <= INT32_MAX;
    case TypeKind::UInt32:
      return number >= 0 && number <= UINT32_MAX;
    case TypeKind::UInt64:
      return number >= 0;
    default:
      return true;
  }
}

// Converts a parsed integer to the wanted numeric, character or enumeration type, or throws. The
// kind comparison below relies on TypeKind listing the character and integer kinds in one unbroken
// run from Char to UInt64; a kind inserted there would be treated as an integer.
Value IntegerAs(int64_t number, const TypeInfo& type) {
  TypeKind kind = type.Kind();
  if (kind == TypeKind::Float64) return Value(static_cast<double>(number));
  if (kind == TypeKind::Float32) return Value(static_cast<float>(number));
  if (kind == TypeKind::Enum) {
    const TypeInfo& underlying = *type.ElementType();
    // An enumeration is tested against the range of its underlying type, not against its named
    // members, so a number without a name is accepted.
    if (!InRange(number, underlying.Kind())) DoesNotFit(std::to_string(number), type);
  } else if ((kind < TypeKind::Char || kind > TypeKind::UInt64) || !InRange(number, kind)) {
    DoesNotFit(std::to_string(number), type);
  }
  Value value = type.CreateValue();
  // The number is stored in place, in the target's own width; the checks above ensure that it
  // fits.
  type.FromInt64(value.Data(), number);
  return value;
}

Value TextAs(const std::string& text, const TypeInfo& type) {
  // A string target takes the text with its white space, without going through the parser.
  if (type.Kind() == TypeKind::String) return Value(text);
  return ParseToType(text, type);
}

// Read converts towards a wanted type and Natural lets the element's name choose one. Each calls
// the other for nested values, hence the declarations ahead of both.
Value Natural(const std::string& name, pugi::xml_node node, int depth);
Value Read(pugi::xml_node node, const TypeInfo& type, int depth);

Value ReadList(pugi::xml_node node, const TypeInfo& type, int depth) {
  if (type.Kind() != TypeKind::List && type.Kind() != TypeKind::Array) return DefaultOf(type);
  std::vector<pugi::xml_node> items;
  // The items are gathered first because their number is needed for the length check and for
  // Reserve.
  for (pugi::xml_node item : node.child("data").children("value")) items.push_back(item);
  Value list = type.CreateValue();
  const ListOps& ops = *type.List();
  const TypeInfo& element = *type.ElementType();
  // A type without Append has a fixed length, and the document must match it exactly: two values
  // for an array of three throw instead of leaving a slot unfilled.
  if (ops.Append == nullptr && items.size() != ops.Count(list.Data()))
    throw FormatException("XML-RPC数组的长度与" + type.FullName() + "不一致。");
  ops.Reserve(list.Data(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    Value item = Read(ContentOf(items[i]), element, depth + 1);
    void* slot = ops.Append ? ops.Append(list.Data()) : ops.At(list.Data(), i);
    // An item that reads as null has still taken its slot, so later items keep their positions.
    // The move needs an item of exactly the element type, which Read provides.
    if (item.HasValue()) element.Lifetime().MoveAssign(slot, item.Data());
  }
  return list;
}

// Fills a new record by member name, looking among the fields before the properties. Members that
// the document leaves out keep the value that CreateValue gave them.
Value ReadStruct(pugi::xml_node node, const TypeInfo& type, int depth) {
  if ((type.Kind() != TypeKind::Class && type.Kind() != TypeKind::Struct) || !type.CanCreate())
    throw NotSupportedException("XML-RPC的struct不能读取为" + type.FullName() + "类型。");
  Value record = type.CreateValue();
  for (pugi::xml_node member : node.children("member")) {
    std::string name = TextOf(member.child("name"));
    const MemberInfo* target = type.FindField(name);
    if (target == nullptr) target = type.FindProperty(name);
    if (target == nullptr || !target->CanWrite())
      throw FormatException("类型" + type.FullName() + "没有名为" + name + "的成员。");
    Value memberValue = Read(ContentOf(member.child("value")), target->Type(), depth + 1);
    // A null leaves the member as it is. When a name is repeated, the last value that is not null
    // stays.
    if (memberValue.HasValue()) target->SetValue(record.Data(), memberValue);
  }
  return record;
}

// Reads the same node as the wrapped type. Read has already answered nil and empty content, so
// those do not get here; an inner value that is null leaves the wrapper empty.
Value Wrapped(pugi::xml_node node, const TypeInfo& type, int depth) {
  Value inner = Read(node, *type.ElementType(), depth + 1);
  Value wrapper = type.CreateValue();
  if (inner.HasValue()) {
    // Emplace first creates the held element, because MoveAssign needs an existing object to
    // assign to.
    void* slot = type.Optional()->Emplace(wrapper.Data());
    type.ElementType()->Lifetime().MoveAssign(slot, inner.Data());
  }
  return wrapper;
}

// The order of the tests matters. Missing content and nil come before the type is looked at, so an
// optional becomes empty instead of holding a default. Wrappers and boxed values come before the
// element names, since they pass the node on.
Value Read(pugi::xml_node node, const TypeInfo& type, int depth) {
  CheckDepth(depth);
  // Bare text has no element name. The empty name matches none of the cases below, so the content
  // ends up as text in Natural.
  std::string name = node.type() == pugi::node_element ? node.name() : "";
  if (!node || name == "nil") return DefaultOf(type);
  switch (type.Kind()) {
    case TypeKind::Optional:
    case TypeKind::Pointer:
      return Wrapped(node, type, depth);
    case TypeKind::Object:
      // An array takes its shape from a list type; any other target gets its default.
      if (name == "array" || name == "arrays") return DefaultOf(type);
      // The inner Value is boxed once more so that Data points to a Value, which is what a slot or
      // member of that type is assigned from.
      return Value(TypeOf<Value>(), std::any(Natural(name, node, depth)));
    default:
      break;
  }
  // The three names are treated alike and the target type sets the limit: 300 in an i4 reads as
  // Int16 but fails for UInt8.
  if (name == "i4" || name == "int" || name == "i8")
    return IntegerAs(ParseNumber<int64_t>(TextOf(node), "整数"), type);
  if (name == "double") {
    double number = ParseNumber<double>(TextOf(node), "double");
    if (type.Kind() == TypeKind::Float64) return Value(number);
    if (type.Kind() == TypeKind::Float32) return Value(static_cast<float>(number));
    // A double converts to floating-point targets only; even 2.0 is refused for an integer type.
    DoesNotFit(TextOf(node), type);
  }
  if (name == "array" || name == "arrays") return ReadList(node, type, depth);
  if (name == "struct") return ReadStruct(node, type, depth);
  Value natural = Natural(name, node, depth);
  // What remains is boolean, date, base64 and text. An exact match is returned as it is, and text
  // is parsed into the target. Any other pair fails, such as a boolean for an Int32.
  if (natural.Type() == &type) return natural;
  if (natural.Is<std::string>()) return TextAs(natural.As<std::string>(), type);
  DoesNotFit(TextOf(node), type);
}

// Picks the type from the element's name, for boxed targets and for the names that Read does not
// convert itself. Arrays do not arrive here, since Read handles them first.
Value Natural(const std::string& name, pugi::xml_node node, int depth) {
  std::string text = TextOf(node);
  // With no target type to set the limit, i4 is held to 32 bits here, so 3000000000 throws.
  if (name == "i4" || name == "int") return Value(ParseNumber<int32_t>(text, "i4"));
  if (name == "i8") return Value(ParseNumber<int64_t>(text, "i8"));
  if (name == "double") return Value(ParseNumber<double>(text, "double"));
  if (name == "boolean") {
    std::string word = Trimmed(text);
    if (word == "1" || EqualsIgnoreAsciiCase(word, "true")) return Value(true);
    if (word == "0" || EqualsIgnoreAsciiCase(word, "false")) return Value(false);
    throw FormatException("XML-RPC的boolean无法读取：" + word);
  }
  if (name == "dateTime.iso8601") {
    std::string date = Trimmed(text);
    // The compact form of the specification is tried first, then the dashed one. Both must match
    // the whole trimmed text.
    if (auto parsed = DateTimeFormat::TryParseExact(date, kDatePattern)) return Value(*parsed);
    if (auto parsed = DateTimeFormat::TryParseExact(date, kDashedDatePattern)) return Value(*parsed);
    throw FormatException("XML-RPC的日期无法读取：" + date);
  }
  if (name == "base64") {
    // Encoders often break base64 into lines, so white space is dropped from the whole text, not
    // just from its ends.
    std::string compact;
    for (char c : text)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    return Value(ByBase64ToBytes(compact));
  }
  if (name == "struct") {
    std::map<std::string, Value> members;
    for (pugi::xml_node member : node.children("member")) {
      // Assigning through the index makes the last of several members with the same name win. Each
      // member is read as a boxed Value, so nested structs become maps as well.
      members[TextOf(member.child("name"))] =
          Read(ContentOf(member.child("value")), TypeOf<Value>(), depth + 1);
    }
    return Value(std::move(members));
  }
  // The string element, unknown names and bare text end here, with their white space kept.
  return Value(std::move(text));
}

pugi::xml_document Load(std::string_view xml) {
  pugi::xml_document document;
  // load_buffer copies the input, so the caller's text may go away afterwards. Input without a
  // root element, such as an empty text, counts as a failure and throws below.
  pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(), kParseFlags, pugi::encoding_utf8);
  if (!parsed) throw FormatException(std::string("XML格式错误：") + parsed.description());
  return document;
}

// Follows fault, value and struct down to the first member named faultString. Missing parts give
// empty nodes, so a response without a fault reaches the fixed text at the end.
std::string FaultText(pugi::xml_node response) {
  pugi::xml_node fault = response.child("fault");
  pugi::xml_node members = ContentOf(fault.child("value"));
  for (pugi::xml_node member : members.children("member")) {
    if (TextOf(member.child("name")) == "faultString") return TextOf(ContentOf(member.child("value")));
  }
  return kNoResultText;
}

}  // namespace

std::shared_ptr<HttpRequest> XmlDataTool::CreateRequest(const std::string& host, const std::string& url,
                                                        std::string_view method,
                                                        std::span<const Value> parameters) {
  auto request = std::make_shared<HttpRequest>();
  FromXML(*request, CreateCallDocument(method, parameters));
  InitHeaders(*request);
  request->SetUrl(url);
  SetHost(*request, host);
  AsPost(*request);
  return request;
}

void XmlDataTool::CreatResponse(HttpResponse& response, const Value& value) {
  // The document is complete before FromXML is called, so a value that cannot be written throws
  // while the response is still unchanged.
  FromXML(response, CreateResponseDocument(value));
}

std::string XmlDataTool::CreateCallDocument(std::string_view method, std::span<const Value> parameters) {
  pugi::xml_document document;
  pugi::xml_node call = NewDocument(document, "methodCall");
  SetText(call.append_child("methodName"), method);
  // Added even without parameters, so a call with no arguments has an empty params element.
  pugi::xml_node params = call.append_child("params");
  for (const auto& parameter : parameters) {
    pugi::xml_node value = params.append_child("param").append_child("value");
    // A null argument keeps its param with an empty value, so the arguments after it do not shift.
    // The depth starts again at 0 for each argument.
    if (parameter.HasValue()) WriteValue(value, *parameter.Type(), parameter.Data(), 0);
  }
  return Save(document, false);
}

std::string XmlDataTool::CreateResponseDocument(const Value& value) {
  pugi::xml_document document;
  pugi::xml_node response = NewDocument(document, "methodResponse");
  pugi::xml_node element = response.append_child("params").append_child("param").append_child("value");
  if (value.HasValue()) WriteValue(element, *value.Type(), value.Data(), 0);
  return Save(document, true);
}

// WriteValue needs an element to write into, so a temporary value element holds the result and its
// child is copied to a second document without that wrapper. For null there is no child, and the
// text is empty.
std::string XmlDataTool::CreateParam(const Value& value) {
  pugi::xml_document document;
  pugi::xml_node holder = document.append_child("value");
  if (value.HasValue()) WriteValue(holder, *value.Type(), value.Data(), 0);
  pugi::xml_document content;
  if (pugi::xml_node first = holder.first_child()) content.append_copy(first);
  return Save(content, false);
}

Value XmlDataTool::GetValue(std::string_view valueElement, const TypeInfo& type) {
  pugi::xml_document document = Load(valueElement);
  // The root's name is not tested; its content alone counts. A value element holding an i4 of 5,
  // read as Int16, gives 5.
  return Read(ContentOf(document.document_element()), type, 0);
}

Value XmlDataTool::ReadResponse(std::string_view xml, const TypeInfo& type) {
  pugi::xml_document document = Load(xml);
  pugi::xml_node response = document.child("methodResponse");
  if (!response) throw FormatException("XML-RPC响应的根元素不是methodResponse。");
  pugi::xml_node param = response.child("params").child("param");
  // A missing param is what marks a failed call. A param with an empty value is a valid null
  // result and reads as the type's default.
  if (!param) throw RpcException(FaultText(response));
  return Read(ContentOf(param.child("value")), type, 0);
}

// Defined here so that the header needs no pugixml. Params holds handles into Xml, so the two must
// stay together.
struct XmlRpcCallDocument::Document {
  pugi::xml_document Xml;
  std::vector<pugi::xml_node> Params;
};

XmlRpcCallDocument::XmlRpcCallDocument(std::string_view xml) : m_document(std::make_unique<Document>()) {
  // Xml must hold the parsed document before the loop collects nodes from it. A call without
  // params simply leaves the list empty.
  m_document->Xml = Load(xml);
  for (pugi::xml_node param : m_document->Xml.child("methodCall").child("params").children("param"))
    m_document->Params.push_back(param);
}

// These are defaulted here because the unique_ptr needs the complete Document to delete it. A move
// hands over just the pointer, so the node handles stay valid; the moved-from object has no
// document and may only be destroyed or assigned to.
XmlRpcCallDocument::~XmlRpcCallDocument() = default;
XmlRpcCallDocument::XmlRpcCallDocument(XmlRpcCallDocument&&) noexcept = default;
XmlRpcCallDocument& XmlRpcCallDocument::operator=(XmlRpcCallDocument&&) noexcept = default;

std::optional<std::string> XmlRpcCallDocument::MethodName() const {
  pugi::xml_node name = m_document->Xml.child("methodCall").child("methodName");
  // A missing element gives no name at all, while an empty one gives an empty string, so callers
  // can tell them apart.
  if (!name) return std::nullopt;
  return Trimmed(TextOf(name));
}

size_t XmlRpcCallDocument::ParamCount() const {
  return m_document->Params.size();
}

// Converts anew on each call and leaves the document unchanged, so the same param can be read as
// different types. A param without a value element gives the type's default.
Value XmlRpcCallDocument::ReadParam(size_t index, const TypeInfo& type) const {
  if (index >= m_document->Params.size()) throw ArgumentOutOfRangeException("参数索引超出范围。", "index");
  return Read(ContentOf(m_document->Params[index].child("value")), type, 0);
}

void XmlRpcAttribute::Describe(TypeBuilder<XmlRpcAttribute>& type) {
  type.Name("XmlRpcAttribute");
}

}  // namespace Corvane
