#include <corvane/webrpc/proxy/CodeGenerator.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/proxy/ClassCodeGenerator.h>
#include <corvane/webrpc/proxy/CodeGeneratorFlag.h>
#include <corvane/webrpc/proxy/ProxyMethodWriter.h>
#include <corvane/webrpc/proxy/RpcProxyAttribute.h>
#include <corvane/webrpc/webapi/WebApiAttribute.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>

namespace Corvane {

namespace {

constexpr const char* kDuplicateKeyText = "已添加了具有相同键的项。";

struct ProxyLists {
  std::mutex Mutex;
  std::set<std::string> Modules;
  std::set<std::string> IgnoredModules;
  std::set<const TypeInfo*> IgnoredTypes;
  std::vector<std::pair<const TypeInfo*, std::string>> ProxyTypes;
};

ProxyLists& Lists() {
  static ProxyLists* lists = new ProxyLists();  // lives for the process, like the descriptions
  return *lists;
}

std::string ServerName(const TypeInfo& type) {
  const std::string& name = type.Name();
  bool contract = type.IsAbstract() && name.size() > 1 && name[0] == 'I' &&
                  std::isupper(static_cast<unsigned char>(name[1]));
  return contract ? name.substr(1) : name;
}

template <class V>
void AddUnique(std::vector<std::pair<std::string, V>>& map, std::string key, V value) {
  for (const auto& [existing, _] : map)
    if (existing == key) throw ArgumentException(kDuplicateKeyText, "key");
  map.emplace_back(std::move(key), std::move(value));
}

template <class V>
bool Contains(const std::vector<std::pair<std::string, V>>& map, const std::string& key) {
  return std::any_of(map.begin(), map.end(), [&](const auto& entry) { return entry.first == key; });
}

void RegisterProxyType(const TypeInfo& type, bool deepSearch, ProxyLists& lists) {
  if (type.IsPrimitive() || type.Kind() == TypeKind::String) return;
  for (const auto& [known, _] : lists.ProxyTypes)
    if (known == &type) return;
  const auto* proxy = type.Attributes().Get<RpcProxyAttribute>();
  lists.ProxyTypes.emplace_back(&type, proxy && proxy->ClassName ? *proxy->ClassName : type.Name());
  if (!deepSearch) return;
  for (const auto& property : type.Properties()) RegisterProxyType(property.Type(), true, lists);
  for (const auto& field : type.Fields()) RegisterProxyType(field.Type(), true, lists);
}

std::string Block(const ServerCellCode& code) {
  std::string text;
  const std::string& name = code.Name;
  if (code.IncludeInterface) {
    text += "public interface I" + name + ":Corvane.Rpc.IRemoteServer\n{\n";
    for (const auto& [_, method] : code.Methods) text += method.InterfaceTemple + "\n";
    text += "}\n";
  }
  if (code.IncludeInstance) {
    text += "public class " + name + (code.IncludeInterface ? " :I" + name : std::string()) + "\n{\n";
    text += "public " + name + "(IRpcClient client)\n{\nthis.Client=client;\n}\n";
    text += "public IRpcClient Client{get;private set; }\n";
    for (const auto& [_, method] : code.Methods) text += method.CodeTemple + "\n";
    text += "}\n";
  }
  if (code.IncludeExtension) {
    text += "public static class " + name + "Extensions\n{\n";
    for (const auto& [_, method] : code.Methods) text += method.ExtensionsTemple + "\n";
    text += "}\n";
  }
  return text;
}

}  // namespace

std::vector<const RpcAttributeType*> CodeGenerator::AttributeTypes() {
  return {&RpcAttributeType::Of<CorvaneRpcAttribute>(), &RpcAttributeType::Of<JsonRpcAttribute>(),
          &RpcAttributeType::Of<XmlRpcAttribute>(), &RpcAttributeType::Of<WebApiAttribute>()};
}

ServerCellCode CodeGenerator::Generator(const RpcServerType& serverType,
                                        const RpcAttributeType& attributeType) {
  auto methods = GetMethodInstances(serverType, serverType);
  std::set<std::string> modules;
  {
    ProxyLists& lists = Lists();
    std::lock_guard lock(lists.Mutex);
    modules = lists.Modules;
    modules.insert(ClassCodeGenerator::ModuleOf(serverType.Info()));
    for (const auto& ignored : lists.IgnoredModules) modules.erase(ignored);
  }
  ClassCodeGenerator namer(std::move(modules));
  ServerCellCode code;
  code.Name = ServerName(serverType.Info());

  std::vector<const TypeInfo*> registered;
  {
    ProxyLists& lists = Lists();
    std::lock_guard lock(lists.Mutex);
    for (const auto& [type, _] : lists.ProxyTypes) registered.push_back(type);
  }
  for (const TypeInfo* type : registered) namer.AddTypeString(*type);

  std::vector<std::shared_ptr<MethodInstance>> selected;
  for (const auto& method : methods) {
    bool own = std::any_of(
        method->RpcAttributes().begin(), method->RpcAttributes().end(),
        [&](const RpcAttribute* attribute) { return attributeType.Match(*attribute) != nullptr; });
    if (!own) continue;
    selected.push_back(method);
    if (method->HasReturn()) namer.AddTypeString(method->Info().ReturnType());
    const auto& parameters = method->Parameters();
    size_t first =
        HasFlag(method->MethodFlags(), MethodFlags::IncludeCallContext) && !parameters.empty() ? 1 : 0;
    for (size_t i = first; i < parameters.size(); ++i) namer.AddTypeString(parameters[i].Type());
  }
  namer.CheckDeep();
  for (auto& cell : namer.GetClassCellCodes()) {
    std::string name = cell.Name;
    AddUnique(code.ClassCellCodes, std::move(name), std::move(cell));
  }

  for (size_t i = 0; i < selected.size(); ++i) {
    const MethodInstance& method = *selected[i];
    const RpcAttribute* attribute = method.GetAttribute(attributeType);
    if (attribute == nullptr) continue;
    if (i == 0) {
      int32_t flags = attribute->GeneratorFlag;
      code.IncludeInterface = HasFlag(flags, CodeGeneratorFlag::InterfaceSync) ||
                              HasFlag(flags, CodeGeneratorFlag::InterfaceAsync);
      code.IncludeInstance =
          HasFlag(flags, CodeGeneratorFlag::InstanceSync) || HasFlag(flags, CodeGeneratorFlag::InstanceAsync);
      code.IncludeExtension = HasFlag(flags, CodeGeneratorFlag::ExtensionSync) ||
                              HasFlag(flags, CodeGeneratorFlag::ExtensionAsync);
    }
    MethodCellCode cell = ProxyMethodWriter(method, *attribute, namer).Write();
    std::string name = cell.Name;
    AddUnique(code.Methods, std::move(name), std::move(cell));
  }
  return code;
}

std::string CodeGenerator::ConvertToCode(const std::string& nameSpace,
                                         const std::vector<ServerCellCode>& serverCodes) {
  std::vector<ServerCellCode> merged;
  std::vector<std::pair<std::string, ClassCellCode>> classes;
  for (const auto& code : serverCodes) {
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const auto& known) { return known.Name == code.Name; });
    if (same == merged.end()) {
      merged.push_back(code);
    } else {
      same->IncludeInterface |= code.IncludeInterface;
      same->IncludeInstance |= code.IncludeInstance;
      same->IncludeExtension |= code.IncludeExtension;
      for (const auto& method : code.Methods)
        if (!Contains(same->Methods, method.first)) same->Methods.push_back(method);
    }
    for (const auto& cell : code.ClassCellCodes)
      if (!Contains(classes, cell.first)) classes.push_back(cell);
  }
  std::string text =
      "using System;\nusing Corvane.Core;\nusing Corvane.Sockets;\nusing Corvane.Rpc;\nusing "
      "Corvane.Rpc.CorvaneRpc;\n"
      "using System.Collections.Generic;\nusing System.Diagnostics;\nusing System.Text;\n"
      "using System.Threading.Tasks;\n";
  text += "namespace " + (nameSpace.empty() ? std::string(kDefaultNamespace) : nameSpace) + "\n{\n";
  for (const auto& code : merged) text += Block(code);
  for (const auto& [_, cell] : classes) text += cell.Code + "\n";
  return text + "}\n";
}

std::string CodeGenerator::GetProxyCodes(const std::string& nameSpace,
                                         const std::vector<const RpcServerType*>& serverTypes,
                                         const std::vector<const RpcAttributeType*>& attributeTypes) {
  std::vector<ServerCellCode> codes;
  for (const RpcServerType* server : serverTypes)
    for (const RpcAttributeType* attribute : attributeTypes) codes.push_back(Generator(*server, *attribute));
  return ConvertToCode(nameSpace, codes);
}

void CodeGenerator::AddProxyType(const TypeInfo& type, bool deepSearch) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  RegisterProxyType(type, deepSearch, lists);
}

bool CodeGenerator::ContainsType(const TypeInfo& type) {
  return TryGetProxyTypeName(type).has_value();
}

std::optional<std::string> CodeGenerator::TryGetProxyTypeName(const TypeInfo& type) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  for (const auto& [known, name] : lists.ProxyTypes)
    if (known == &type) return name;
  return std::nullopt;
}

void CodeGenerator::AddProxyAssembly(const std::string& module) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  lists.Modules.insert(module);
}

void CodeGenerator::AddIgnoreProxyAssembly(const std::string& module) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  lists.IgnoredModules.insert(module);
}

void CodeGenerator::AddIgnoreProxyType(const TypeInfo& type) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  lists.IgnoredTypes.insert(&type);
}

bool CodeGenerator::IsIgnored(const TypeInfo& type) {
  ProxyLists& lists = Lists();
  std::lock_guard lock(lists.Mutex);
  return lists.IgnoredTypes.count(&type) || lists.IgnoredModules.count(ClassCodeGenerator::ModuleOf(type));
}

std::vector<ServerCellCode> GetProxyInfo(RpcStore& store,
                                         const std::vector<const RpcAttributeType*>& attributeTypes) {
  if (store.DisposedValue()) throw ObjectDisposedException("RpcStore");
  std::vector<ServerCellCode> codes;
  auto servers = store.ServerTypes();
  for (const RpcAttributeType* attribute : attributeTypes) {
    for (const RpcServerType* server : servers)
      codes.push_back(CodeGenerator::Generator(*server, *attribute));
  }
  return codes;
}

std::string GetProxyCodes(RpcStore& store, const std::string& nameSpace,
                          const std::vector<const RpcAttributeType*>& attributeTypes) {
  return CodeGenerator::ConvertToCode(
      nameSpace,
      GetProxyInfo(store, attributeTypes.empty() ? CodeGenerator::AttributeTypes() : attributeTypes));
}

std::string GetProxyCodes(const IRpcParser& parser, const std::string& nameSpace,
                          const std::vector<const RpcAttributeType*>& attributeTypes) {
  auto store = parser.RpcStore();
  if (!store)
    throw ArgumentNullException("RpcStore", "RpcStore为空，这一般是该解析器没有完成初始化配置所导致的。");
  return GetProxyCodes(*store, nameSpace, attributeTypes);
}

}  // namespace Corvane
