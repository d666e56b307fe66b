#include <corvane/webrpc/proxy/ClassCodeGenerator.h>

#include <cctype>
#include <unordered_map>
#include <utility>

#include <corvane/core/reflection/TupleExtension.h>
#include <corvane/core/reflection/TypeExtension.h>
#include <corvane/webrpc/proxy/CodeGenerator.h>
#include <corvane/webrpc/proxy/RpcProxyAttribute.h>

namespace Corvane {

namespace {

/// Optionals and pointers stand for what they hold.
const TypeInfo& Held(const TypeInfo& type) {
  const TypeInfo* at = &type;
  while ((at->Kind() == TypeKind::Optional || at->Kind() == TypeKind::Pointer) &&
         at->ElementType() != nullptr)
    at = at->ElementType();
  return *at;
}

bool IsText(const TypeInfo& type) {
  return type.Kind() == TypeKind::String;
}

std::string WithoutArity(const std::string& name) {
  size_t mark = name.find('`');
  return mark == std::string::npos ? name : name.substr(0, mark);
}

const char* EnumBase(const TypeInfo& underlying) {
  switch (underlying.Kind()) {
    case TypeKind::UInt8:
      return ":byte";
    case TypeKind::Int16:
      return ":short";
    case TypeKind::Int32:
      return ":int";
    case TypeKind::Int64:
      return ":long";
    default:
      return nullptr;
  }
}

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string ClassCodeGenerator::ModuleOf(const TypeInfo& type) {
  const auto* module = type.Attributes().Get<ProxyModuleAttribute>();
  return module ? module->Name : std::string();
}

std::optional<std::string> ClassCodeGenerator::ProxyName(const TypeInfo& type) const {
  if (const auto* proxy = type.Attributes().Get<RpcProxyAttribute>())
    return proxy->ClassName.value_or(type.Name());
  if (auto registered = CodeGenerator::TryGetProxyTypeName(type)) return registered;
  if (AllowGen(ModuleOf(type))) return type.Name();
  return std::nullopt;
}

std::string ClassCodeGenerator::GetTypeFullName(const TypeInfo& type,
                                                const std::vector<std::string>* elementNames) const {
  TupleNames names{elementNames, 0};
  return NameOf(type, names);
}

std::string ClassCodeGenerator::GetTypeFullName(const ParameterInfo& parameter) const {
  return GetTypeFullName(parameter.Type(), GetTupleElementNames(parameter));
}

std::string ClassCodeGenerator::GetTypeFullName(const MemberInfo& member) const {
  return GetTypeFullName(member.Type(), GetTupleElementNames(member));
}

std::string ClassCodeGenerator::GetReturnTypeName(const MethodInfo& method) const {
  return GetTypeFullName(method.ReturnType(), GetTupleElementNames(method));
}

std::string ClassCodeGenerator::NameOf(const TypeInfo& declared, TupleNames& names) const {
  const TypeInfo& type = Held(declared);
  switch (type.Kind()) {
    case TypeKind::Void:
      return {};
    case TypeKind::Task: {
      const TypeInfo* result = type.ElementType();
      if (result == nullptr) return type.Name();
      const TypeInfo& held = Held(*result);
      return held.IsPrimitive() || IsText(held) ? held.Name() : NameOf(held, names);
    }
    case TypeKind::Array:
      return NameOf(*type.ElementType(), names) + "[]";
    case TypeKind::Bytes:
      return "System.Byte[]";
    case TypeKind::List:
      return "System.Collections.Generic.List<" + NameOf(*type.ElementType(), names) + ">";
    case TypeKind::Dictionary: {
      std::string key = NameOf(*type.KeyType(), names);
      return "System.Collections.Generic.Dictionary<" + key + "," + NameOf(*type.MappedType(), names) + ">";
    }
    default:
      break;
  }
  if (IsValueTuple(type)) return TupleName(type, names);
  if (auto name = ClassName(type)) return *name;
  return type.FullName();
}

std::string ClassCodeGenerator::TupleName(const TypeInfo& type, TupleNames& names) const {
  auto arguments = type.GenericArguments();
  // The outer tuple takes its names before the tuples inside it take theirs.
  std::vector<std::string> own(arguments.size());
  for (auto& name : own) {
    if (names.List == nullptr || names.Next >= names.List->size()) break;
    name = (*names.List)[names.Next++];
  }
  std::string text = "(";
  for (size_t i = 0; i < arguments.size(); ++i) {
    text += (i ? "," : "") + NameOf(*arguments[i], names);
    if (!own[i].empty()) text += " " + own[i];
  }
  return text + ")";
}

std::optional<std::string> ClassCodeGenerator::ClassName(const TypeInfo& type) const {
  if (auto it = m_index.find(&type); it != m_index.end()) return m_classes[it->second].second.Name;
  // A type still being written (one that refers to itself) is named as its class will be.
  if (m_visited.count(&type) && GetsClass(type)) return ProxyName(type);
  return std::nullopt;
}

bool ClassCodeGenerator::GetsClass(const TypeInfo& type) {
  if (CodeGenerator::IsIgnored(type)) return false;
  if (type.Kind() == TypeKind::Enum) return type.ElementType() && EnumBase(*type.ElementType());
  return (type.Kind() == TypeKind::Class || type.Kind() == TypeKind::Struct) && !type.IsAbstract() &&
         !type.IsGeneric();
}

void ClassCodeGenerator::AddTypeString(const TypeInfo& type) {
  Visit(type);
}

void ClassCodeGenerator::Visit(const TypeInfo& type) {
  if (CodeGenerator::IsIgnored(type)) return;
  // The visited set ends cycles and repeats; no reachable type is left out.
  if (!m_visited.insert(&type).second) return;
  switch (type.Kind()) {
    case TypeKind::Optional:
    case TypeKind::Pointer:
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Task:
      if (type.ElementType() != nullptr) Visit(*type.ElementType());
      return;
    case TypeKind::Dictionary:
      Visit(*type.KeyType());
      Visit(*type.MappedType());
      return;
    case TypeKind::Enum:
      WriteEnum(type);
      return;
    case TypeKind::Class:
    case TypeKind::Struct:
      if (type.IsAbstract()) return;
      if (type.IsGeneric()) {
        for (const TypeInfo* argument : type.GenericArguments()) Visit(*argument);
        return;
      }
      WriteRecord(type);
      return;
    default:
      return;
  }
}

void ClassCodeGenerator::WriteEnum(const TypeInfo& type) {
  const char* base = type.ElementType() ? EnumBase(*type.ElementType()) : nullptr;
  if (base == nullptr || m_index.count(&type)) return;
  auto name = ProxyName(type);
  if (!name) return;
  std::string code = "public enum " + *name + base + "\n{\n";
  for (const auto& member : type.EnumMembers())
    code += member.Name + "=" + std::to_string(member.Value) + ",\n";
  code += "}\n";
  Record(type, *name, std::move(code));
}

void ClassCodeGenerator::WriteRecord(const TypeInfo& type) {
  auto name = ProxyName(type);
  if (!name) return;
  std::string code = "\npublic ";
  code += type.Kind() == TypeKind::Struct ? "struct " : "class ";
  code += *name + "\n";
  if (const TypeInfo* base = type.BaseType()) {
    Visit(*base);
    code += ": " + GetTypeFullName(*base) + "\n";
  }
  code += "{\n";
  for (const auto& property : type.Properties()) {
    if (&property.DeclaringType() != &type) continue;
    Visit(property.Type());
    code += "public " + MemberTypeText(property) + property.Name() + "{get;set;}\n";
  }
  for (const auto& field : type.Fields()) {
    if (&field.DeclaringType() != &type) continue;
    Visit(field.Type());
    code += "public " + MemberTypeText(field) + field.Name() + ";\n";
  }
  code += "}\n";
  if (!m_index.count(&type)) Record(type, *name, std::move(code));
}

std::string ClassCodeGenerator::MemberTypeText(const MemberInfo& member) const {
  const TypeInfo& declared = member.Type();
  const TypeInfo& type = Held(declared);
  TupleNames names{GetTupleElementNames(member), 0};
  if (auto name = ClassName(type)) return *name + " ";
  if (IsNullableType(member)) return NameOf(type, names) + "? ";
  if (type.Kind() == TypeKind::List)
    return WithoutArity(type.Name()) + "<" + NameOf(*type.ElementType(), names) + "> ";
  if (type.Kind() == TypeKind::Dictionary) {
    std::string key = NameOf(*type.KeyType(), names);
    return WithoutArity(type.Name()) + "<" + key + "," + NameOf(*type.MappedType(), names) + "> ";
  }
  return NameOf(type, names) + " ";
}

void ClassCodeGenerator::Record(const TypeInfo& type, const std::string& name, std::string code) {
  m_index.emplace(&type, m_classes.size());
  m_classes.push_back({&type, ClassCellCode{name, std::move(code)}});
}

void ClassCodeGenerator::CheckDeep() {
  std::unordered_map<std::string, std::string> renames;
  for (const auto& [type, cell] : m_classes) renames.emplace(type->FullName(), cell.Name);
  for (auto& [type, cell] : m_classes) {
    const std::string& text = cell.Code;
    std::string tidied;
    tidied.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
      if (!IsIdentifierChar(text[at])) {
        tidied += text[at++];
        continue;
      }
      size_t end = at;
      while (end < text.size() && IsIdentifierChar(text[end])) ++end;
      std::string token = text.substr(at, end - at);
      // Only a qualified name is a type reference for sure; a bare word may be a member's name.
      auto rename = token.find('.') != std::string::npos ? renames.find(token) : renames.end();
      tidied += rename != renames.end() ? rename->second : token;
      at = end;
    }
    cell.Code = std::move(tidied);
  }
}

std::vector<ClassCellCode> ClassCodeGenerator::GetClassCellCodes() const {
  std::vector<ClassCellCode> cells;
  for (const auto& [type, cell] : m_classes) {
    if (!CodeGenerator::IsIgnored(*type)) cells.push_back(cell);
  }
  return cells;
}

}  // namespace Corvane
