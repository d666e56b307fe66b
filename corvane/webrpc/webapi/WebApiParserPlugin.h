#pragma once

#include <memory>
#include <span>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/webrpc/common/WebRpcParser.h>
#include <corvane/webrpc/webapi/WebApiAttribute.h>

namespace Corvane {

class IPluginsManager;
class HttpContext;

/// Publishes the registry's methods that carry a WebApiAttribute as HTTP endpoints of the HTTP
/// service it is added to, one per route (WebApiAttribute::GetRouteUrls); a route answers GET and
/// POST alike, and two methods cannot share one. Arguments come from the query by parameter name
/// (absent or empty: the type's zero), and for a POST the last one from the body (a text
/// parameter sent as a JSON string is decoded). Answers: "200" with the result as text
/// (primitives and text plain, anything else JSON), "405" "UnEnable", "422" "InvocationException"
/// or "Exception", each with an ActionResult; nothing when the method answered itself. Paths that
/// are no route are left to later plugins. The method runs on the dispatching thread.
class WebApiParserPlugin : public HttpPluginBase<>, public WebRpcParser {
  struct Passkey {};

 public:
  static std::shared_ptr<WebApiParserPlugin> Create(const std::shared_ptr<Corvane::RpcStore>& rpcStore);
  explicit WebApiParserPlugin(Passkey) : WebRpcParser(RpcAttributeType::Of<WebApiAttribute>()) {}

  /// The routes, which this plugin keys by route rather than by invoke key.
  Corvane::ActionMap& RouteMap() { return ActionMap(); }
  const StringConverter& Converter() const { return m_converter; }

  /// Adds every route of every Web API method; a taken route fails ("调用键为…的函数已存在。") and
  /// takes back the routes this call added.
  void OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;
  /// Removes those methods' routes, each only while it maps to that method.
  void OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) override;

  void OnGet(ITcpClientBase& client, HttpContextEventArgs& e) override;
  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) override;
  void Dispose() override;

 private:
  void Handle(ITcpClientBase& client, HttpContextEventArgs& e, bool post);

  StringConverter m_converter;
};

/// Adds a WebApiParserPlugin over the store that the manager's container holds at this moment
/// (call it after ConfigureRpcStore) and returns it.
std::shared_ptr<WebApiParserPlugin> UseWebApi(IPluginsManager& pluginsManager);

}  // namespace Corvane
