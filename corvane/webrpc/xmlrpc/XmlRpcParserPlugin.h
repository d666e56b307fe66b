#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/webrpc/common/WebRpcParser.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>

namespace Corvane {

class IPluginsManager;
class HttpContext;

/// Makes the registry's methods that carry an XmlRpcAttribute (their own, or their server
/// type's) callable over XML-RPC on the HTTP service it is added to:
///
///   ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
///   UseXmlRpc(*config->PluginsManager());
///   UseDefaultHttpServicePlugin(*config->PluginsManager());
///
/// A POST to XmlRpcUrl ("/xmlrpc", any case; "/" takes every POST) is always answered: "200"
/// with the response document, or status "201" with the failure's text as reason phrase
/// ("没有找到这个服务。", "服务不可用", a binding or execution failure, ill-formed XML), control
/// characters replaced by blanks. Missing trailing params take their type's default; more params
/// than parameters fail. The method runs on the thread that dispatches the request.
class XmlRpcParserPlugin : public HttpPluginBase<>, public WebRpcParser {
  struct Passkey {};

 public:
  static constexpr const char* kNotFoundText = "没有找到这个服务。";
  static constexpr const char* kDisabledText = "服务不可用";
  static constexpr const char* kFailureStatus = "201";

  /// A plugin over `rpcStore` (none: nothing is found), added to the store as
  /// "XmlRpcParserPlugin", which announces every server it holds.
  static std::shared_ptr<XmlRpcParserPlugin> Create(const std::shared_ptr<Corvane::RpcStore>& rpcStore);
  explicit XmlRpcParserPlugin(Passkey) : WebRpcParser(RpcAttributeType::Of<XmlRpcAttribute>()) {}

  std::string XmlRpcUrl() const;
  /// Null or empty stores "/". Returns the plugin.
  XmlRpcParserPlugin& SetXmlRpcUrl(const std::string& xmlRpcUrl);

  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) override;
  /// Leaves the store and ends the plugin.
  void Dispose() override;

 private:
  void Answer(ITcpClientBase& client, const std::shared_ptr<HttpContext>& context);

  mutable std::mutex m_mutex;
  std::string m_xmlRpcUrl = "/xmlrpc";
};

/// Adds an XmlRpcParserPlugin over the store that the manager's container holds at this moment
/// (call it after ConfigureRpcStore) and returns it.
std::shared_ptr<XmlRpcParserPlugin> UseXmlRpc(IPluginsManager& pluginsManager);

}  // namespace Corvane
