#include <corvane/webrpc/proxy/ProxyMethodWriter.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/core/utility/DescriptionAttribute.h>
#include <corvane/rpc/registry/MethodFlags.h>
#include <corvane/webrpc/common/NumberText.h>
#include <corvane/webrpc/proxy/CodeGeneratorFlag.h>

namespace Corvane {

namespace {

constexpr const char* kOption = "IInvokeOption invokeOption = default";
constexpr const char* kNoDescription = "无注释信息";
constexpr const char* kNullClient = "throw new RpcException(\"IRpcClient为空，请先初始化或者进行赋值\");\n";
constexpr const char* kCannotInvoke = "throw new RpcException(\"Rpc无法执行。\");\n";

// Parameter names that the generated language reserves take its verbatim prefix.
constexpr std::array<std::string_view, 77> kKeywords{
    "abstract",  "as",         "base",      "bool",     "break",    "byte",      "case",    "catch",
    "char",      "checked",    "class",     "const",    "continue", "decimal",   "default", "delegate",
    "do",        "double",     "else",      "enum",     "event",    "explicit",  "extern",  "false",
    "finally",   "fixed",      "float",     "for",      "foreach",  "goto",      "if",      "implicit",
    "in",        "int",        "interface", "internal", "is",       "lock",      "long",    "namespace",
    "new",       "null",       "object",    "operator", "out",      "override",  "params",  "private",
    "protected", "public",     "readonly",  "ref",      "return",   "sbyte",     "sealed",  "short",
    "sizeof",    "stackalloc", "static",    "string",   "struct",   "switch",    "this",    "throw",
    "true",      "try",        "typeof",    "uint",     "ulong",    "unchecked", "unsafe",  "ushort",
    "using",     "virtual",    "void",      "volatile", "while"};

std::string ProxyParameterName(const std::string& name) {
  for (auto keyword : kKeywords)
    if (keyword == name) return "@" + name;
  return name;
}

// The generated language takes every escape of a JSON string in its string literals.
std::string QuotedLiteral(std::string_view text) {
  std::string quoted;
  JsonScalars::AppendQuoted(text, quoted);
  return quoted;
}

std::string DoubleLiteral(double number, const char* suffix, const char* type) {
  if (std::isnan(number)) return std::string(type) + ".NaN";
  if (std::isinf(number)) return std::string(type) + (number > 0 ? ".PositiveInfinity" : ".NegativeInfinity");
  return NumberText(number) + suffix;
}

}  // namespace

ProxyMethodWriter::ProxyMethodWriter(const MethodInstance& method, const RpcAttribute& attribute,
                                     const ClassCodeGenerator& namer)
    : m_method(method), m_attribute(attribute), m_namer(namer), m_key(attribute.GetInvokenKey(method)) {
  const auto& parameters = method.Parameters();
  size_t first =
      HasFlag(method.MethodFlags(), MethodFlags::IncludeCallContext) && !parameters.empty() ? 1 : 0;
  for (size_t i = first; i < parameters.size(); ++i) {
    const ParameterInfo& parameter = parameters[i];
    Parameter entry{ProxyParameterName(parameter.Name), namer.GetTypeFullName(parameter), parameter.Mode, {}};
    entry.Text = entry.TypeName + " " + entry.Name;
    if (parameter.Mode == ParameterMode::Out) {
      entry.Text = "out " + entry.Text;
      m_hasOut = true;
    } else if (parameter.Mode == ParameterMode::Ref) {
      entry.Text = "ref " + entry.Text;
      m_hasRef = true;
    }
    entry.Text += DefaultSuffix(parameter);
    m_parameters.push_back(std::move(entry));
  }
  if (method.HasReturn()) m_returnName = namer.GetReturnTypeName(method.Info());
}

MethodCellCode ProxyMethodWriter::Write() const {
  MethodCellCode cell;
  cell.Name = m_attribute.GetMethodName(m_method, false);
  cell.InterfaceTemple = InterfaceCode();
  cell.CodeTemple = InstanceCode();
  cell.ExtensionsTemple = ExtensionCode();
  return cell;
}

std::string ProxyMethodWriter::Summary() const {
  std::string description;
  if (const auto* attribute = m_method.Info().Attributes().Get<DescriptionAttribute>())
    description = attribute->Description;
  if (description.empty()) description = kNoDescription;
  std::string text = "///<summary>\n";
  size_t begin = 0;
  while (begin <= description.size()) {
    size_t end = description.find('\n', begin);
    if (end == std::string::npos) end = description.size();
    std::string line = description.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += "///" + line + "\n";
    begin = end + 1;
  }
  return text + "///</summary>\n";
}

std::string ProxyMethodWriter::ExceptionLines() const {
  std::string text;
  for (const auto& [type, description] : m_attribute.Exceptions) {
    text.append("/// <exception cref=\"")
        .append(type)
        .append("\">")
        .append(description)
        .append("</exception>\n");
  }
  return text;
}

std::string ProxyMethodWriter::ParameterList() const {
  std::string text;
  for (const auto& parameter : m_parameters) text += parameter.Text + ",";
  return text;
}

std::string ProxyMethodWriter::Result(bool isAsync) const {
  if (!isAsync) return m_method.HasReturn() ? m_returnName : "void";
  return m_method.HasReturn() ? "Task<" + m_returnName + ">" : "Task";
}

std::string ProxyMethodWriter::ArgumentArrayLine() const {
  std::string text = "object[] parameters = new object[]{";
  for (size_t i = 0; i < m_parameters.size(); ++i) {
    const auto& parameter = m_parameters[i];
    if (i) text += ",";
    text += parameter.Mode == ParameterMode::Out ? "default(" + parameter.TypeName + ")" : parameter.Name;
  }
  return text + "};\n";
}

std::string ProxyMethodWriter::TypeArrayLine() const {
  std::string text = "Type[] types = new Type[]{";
  for (size_t i = 0; i < m_parameters.size(); ++i)
    text += (i ? "," : "") + ("typeof(" + m_parameters[i].TypeName + ")");
  return text + "};\n";
}

std::string ProxyMethodWriter::CallTail() const {
  if (m_hasRef || m_hasOut) return ",invokeOption,ref parameters,types);\n";
  return m_parameters.empty() ? ",invokeOption, null);\n" : ",invokeOption, parameters);\n";
}

std::string ProxyMethodWriter::CanInvokeCheck(const std::string& client) const {
  return "if (" + client + ".TryCanInvoke?.Invoke(" + client + ")==false)\n{\n" + kCannotInvoke + "}\n";
}

std::string ProxyMethodWriter::SyncBody(const std::string& client) const {
  std::string text;
  if (!m_parameters.empty()) text += ArgumentArrayLine();
  if (m_hasRef || m_hasOut) text += TypeArrayLine();
  std::string key = QuotedLiteral(m_key);
  if (m_method.HasReturn()) {
    text += m_returnName + " returnData=" + client + ".Invoke<" + m_returnName + ">(" + key + CallTail();
  } else {
    text += client + ".Invoke(" + key + CallTail();
  }
  if (m_hasRef || m_hasOut) {
    text += "if(parameters!=null)\n{\n";
    for (size_t i = 0; i < m_parameters.size(); ++i) {
      const auto& parameter = m_parameters[i];
      text += parameter.Name + "=(" + parameter.TypeName + ")parameters[" + std::to_string(i) + "];\n";
    }
    text += "}\n";
    if (m_hasOut) {
      text += "else\n{\n";
      for (const auto& parameter : m_parameters) {
        if (parameter.Mode == ParameterMode::Out)
          text += parameter.Name + "=default(" + parameter.TypeName + ");\n";
      }
      text += "}\n";
    }
  }
  if (m_method.HasReturn()) text += "return returnData;\n";
  return text + "}\n";
}

std::string ProxyMethodWriter::AsyncBody(const std::string& client) const {
  std::string text;
  if (!m_parameters.empty()) text += ArgumentArrayLine();
  std::string key = QuotedLiteral(m_key);
  text += m_method.HasReturn() ? "return " + client + ".InvokeAsync<" + m_returnName + ">(" + key
                               : "return " + client + ".InvokeAsync(" + key;
  text += m_parameters.empty() ? ",invokeOption, null);\n" : ",invokeOption, parameters);\n";
  return text + "}\n";
}

std::string ProxyMethodWriter::InterfaceCode() const {
  const int32_t flags = m_attribute.GeneratorFlag;
  std::string text;
  auto form = [&](bool isAsync) {
    text += Summary() + ExceptionLines() + Result(isAsync) + " " +
            m_attribute.GetMethodName(m_method, isAsync) + "(" + ParameterList() + kOption + ");\n";
  };
  if (HasFlag(flags, CodeGeneratorFlag::InterfaceSync)) form(false);
  if (HasFlag(flags, CodeGeneratorFlag::InterfaceAsync) && !m_hasRef && !m_hasOut) form(true);
  return text;
}

std::string ProxyMethodWriter::InstanceCode() const {
  const int32_t flags = m_attribute.GeneratorFlag;
  std::string text;
  auto head = [&](bool isAsync) {
    return "public " + Result(isAsync) + " " + m_attribute.GetMethodName(m_method, isAsync) + "(" +
           ParameterList() + kOption + ")\n{\nif(Client==null)\n{\n" + kNullClient + "}\n" +
           CanInvokeCheck("Client");
  };
  if (HasFlag(flags, CodeGeneratorFlag::InstanceSync))
    text += Summary() + ExceptionLines() + head(false) + SyncBody("Client");
  if (HasFlag(flags, CodeGeneratorFlag::InstanceAsync) && !m_hasRef && !m_hasOut)
    text += Summary() + head(true) + AsyncBody("Client");
  return text;
}

std::string ProxyMethodWriter::ExtensionCode() const {
  const int32_t flags = m_attribute.GeneratorFlag;
  std::string constraints;
  for (const auto& type : m_attribute.GetGenericConstraintTypes())
    constraints += (constraints.empty() ? "" : ",") + type;
  std::string text;
  auto head = [&](bool isAsync) {
    return "public static " + Result(isAsync) + " " + m_attribute.GetMethodName(m_method, isAsync) +
           "<TClient>(this TClient client," + ParameterList() + kOption + ") where TClient:\n" + constraints +
           "{\n" + CanInvokeCheck("client");
  };
  if (HasFlag(flags, CodeGeneratorFlag::ExtensionSync))
    text += Summary() + ExceptionLines() + head(false) + SyncBody("client");
  if (HasFlag(flags, CodeGeneratorFlag::ExtensionAsync) && !m_hasRef && !m_hasOut)
    text += Summary() + head(true) + AsyncBody("client");
  return text;
}

std::string ProxyMethodWriter::DefaultSuffix(const ParameterInfo& parameter) const {
  if (!parameter.DefaultValue) return {};
  const Value& value = *parameter.DefaultValue;
  if (value.IsNull()) return "=null";
  std::string literal = Literal(*value.Type(), value.Data());
  return literal.empty() ? std::string() : "=" + literal;
}

std::string ProxyMethodWriter::Literal(const TypeInfo& type, const void* data) const {
  switch (type.Kind()) {
    case TypeKind::String:
      return QuotedLiteral(*static_cast<const std::string*>(data));
    case TypeKind::Bool:
      return *static_cast<const bool*>(data) ? "true" : "false";
    case TypeKind::Char: {
      char16_t c = *static_cast<const char16_t*>(data);
      if (c == u'\'') return "'\\''";
      std::string text;
      Utf8::Append(c, text);
      std::string quoted = QuotedLiteral(text);
      return "'" + quoted.substr(1, quoted.size() - 2) + "'";
    }
    case TypeKind::Int8:
    case TypeKind::UInt8:
    case TypeKind::Int16:
    case TypeKind::UInt16:
    case TypeKind::Int32:
    case TypeKind::UInt32:
    case TypeKind::Int64:
      return NumberText(type.ToInt64(data));
    case TypeKind::UInt64:
      return NumberText(*static_cast<const uint64_t*>(data));
    case TypeKind::Float32:
      return DoubleLiteral(*static_cast<const float*>(data), "f", "float");
    case TypeKind::Float64:
      return DoubleLiteral(*static_cast<const double*>(data), "", "double");
    case TypeKind::Enum: {
      int64_t number = type.ToInt64(data);
      std::string name = m_namer.GetTypeFullName(type);
      for (const auto& member : type.EnumMembers())
        if (member.Value == number) return name + "." + member.Name;
      // A negative number in a cast needs its own parentheses, or it reads as a subtraction.
      return "(" + name + ")" + (number < 0 ? "(" + NumberText(number) + ")" : NumberText(number));
    }
    case TypeKind::Optional:
      return type.Optional()->HasValue(data) ? Literal(*type.ElementType(), type.Optional()->Get(data))
                                             : "null";
    default:
      // A structure has no literal form; its default is the only constant it has.
      return type.IsValueType() ? "default" : std::string();
  }
}

}  // namespace Corvane
