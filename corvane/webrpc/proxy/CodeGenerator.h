#pragma once
// Generates the source text of typed client proxies for registered RPC servers:
//
//   std::string text = GetProxyCodes(*store, "MyClient");            // every dialect
//   std::string json = GetProxyCodes(*store, "MyClient", {&RpcAttributeType::Of<JsonRpcAttribute>()});
//
// For each server and dialect (RPC attribute kind) the text has an interface I<Name>, a class
// <Name> that wraps an IRpcClient and a static class <Name>Extensions, each with a synchronous
// and an asynchronous form of every method of the dialect (methods with ref or out parameters
// only synchronously), as the attribute's GeneratorFlag selects; then the data classes of the
// types the methods use (ClassCodeGenerator). The same descriptions and lists always give the
// same text.
//
// Every generation keeps its state in its own objects, so generations may run on several
// threads at once; the process-wide type lists below are guarded.

#include <optional>
#include <string>
#include <vector>

#include <corvane/core/TypeInfo.h>
#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/RpcServerType.h>
#include <corvane/webrpc/proxy/CellCodes.h>

namespace Corvane {

class RpcStore;
class IRpcParser;

class CodeGenerator {
 public:
  CodeGenerator() = delete;

  /// The namespace of generated text when none is given.
  static constexpr const char* kDefaultNamespace = "PYRNProxy";
  /// The file extension of generated text.
  static constexpr const char* kFileExtension = ".cs";

  /// The attribute kinds of this library, in the order that decides a merge: CorvaneRpc,
  /// JSON-RPC, XML-RPC, Web API.
  static std::vector<const RpcAttributeType*> AttributeTypes();

  /// One server for one attribute kind. RpcException from the registry's reading of the
  /// server's methods; ArgumentException for two methods with one proxy name.
  static ServerCellCode Generator(const RpcServerType& serverType, const RpcAttributeType& attributeType);
  /// The whole text over `serverCodes`, merged by server name (the first code of a name wins
  /// and later ones add their flags and new methods; data classes merge by name).
  static std::string ConvertToCode(const std::string& nameSpace,
                                   const std::vector<ServerCellCode>& serverCodes);
  static std::string GetProxyCodes(const std::string& nameSpace,
                                   const std::vector<const RpcServerType*>& serverTypes,
                                   const std::vector<const RpcAttributeType*>& attributeTypes);

  /// Types whose data classes every generation writes, under their RpcProxyAttribute name or
  /// their short name; with `deepSearch` also the types of their members, recursively.
  /// Primitives, text and types already registered are skipped.
  static void AddProxyType(const TypeInfo& type, bool deepSearch = true);
  static bool ContainsType(const TypeInfo& type);
  static std::optional<std::string> TryGetProxyTypeName(const TypeInfo& type);
  /// Modules (ProxyModuleAttribute names) whose types get data classes; and modules and types
  /// that never do.
  static void AddProxyAssembly(const std::string& module);
  static void AddIgnoreProxyAssembly(const std::string& module);
  static void AddIgnoreProxyType(const TypeInfo& type);
  /// An ignored type, or one of an ignored module.
  static bool IsIgnored(const TypeInfo& type);
};

/// Every attribute kind's proxies of every registered server: for each kind in order, for each
/// server in registration order. ObjectDisposedException for a disposed store.
std::vector<ServerCellCode> GetProxyInfo(RpcStore& store,
                                         const std::vector<const RpcAttributeType*>& attributeTypes);
/// ConvertToCode over GetProxyInfo; every kind of CodeGenerator::AttributeTypes() when
/// `attributeTypes` is empty.
std::string GetProxyCodes(RpcStore& store, const std::string& nameSpace,
                          const std::vector<const RpcAttributeType*>& attributeTypes = {});
/// The same on the parser's store. ArgumentNullException ("RpcStore") when it has none.
std::string GetProxyCodes(const IRpcParser& parser, const std::string& nameSpace,
                          const std::vector<const RpcAttributeType*>& attributeTypes = {});

}  // namespace Corvane
