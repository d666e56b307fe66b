#include <corvane/webrpc/webapi/WebApiAttribute.h>

#include <algorithm>
#include <cctype>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/helpers/HttpContext.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/rpc/servers/CallContextTypeAttribute.h>
#include <corvane/webrpc/common/IHttpCallContext.h>
#include <corvane/webrpc/webapi/WebApiCallContext.h>

namespace Corvane {

namespace {

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::vector<std::string> WebApiAttribute::GetRouteUrls(const MethodInstance& methodInstance) const {
  std::vector<const RouterAttribute*> templates = methodInstance.Info().Attributes().All<RouterAttribute>();
  if (templates.empty()) templates = methodInstance.ServerType().Info().Attributes().All<RouterAttribute>();
  std::vector<std::string> routes;
  for (const RouterAttribute* router : templates) {
    std::string route = HttpText::ToLower(router->RouteTemple);
    ReplaceAll(route, "[api]", methodInstance.ServerType().Info().Name());
    ReplaceAll(route, "[action]", GetMethodName(methodInstance, false));
    route = HttpText::ToLower(std::move(route));
    if (std::find(routes.begin(), routes.end(), route) == routes.end()) routes.push_back(std::move(route));
  }
  if (routes.empty()) {
    routes.push_back(
        HttpText::ToLower("/" + methodInstance.Info().DeclaringType().Name() + "/" + methodInstance.Name()));
  }
  return routes;
}

std::string WebApiAttribute::GetInvokenKey(const MethodInstance& methodInstance) const {
  if (Method != HttpMethodType::GET && Method != HttpMethodType::POST)
    return RpcAttribute::GetInvokenKey(methodInstance);
  const auto& parameters = methodInstance.Parameters();
  size_t first =
      HasFlag(methodInstance.MethodFlags(), MethodFlags::IncludeCallContext) && !parameters.empty() ? 1 : 0;
  size_t passed = parameters.size() - first;
  size_t inQuery = Method == HttpMethodType::GET ? passed : (passed == 0 ? 0 : passed - 1);
  std::string key = (Method == HttpMethodType::GET ? "GET:" : "POST:") + GetRouteUrls(methodInstance).front();
  for (size_t i = 0; i < inQuery; ++i)
    key += (i == 0 ? "?" : "&") + parameters[first + i].Name + "={" + std::to_string(i) + "}";
  return key;
}

void WebApiAttribute::Describe(TypeBuilder<WebApiAttribute>& type) {
  type.Name("WebApiAttribute");
}

void ActionResult::Describe(TypeBuilder<ActionResult>& type) {
  type.Name("ActionResult");
  type.Field("Status", &ActionResult::Status);
  type.Field("Message", &ActionResult::Message);
}

void OriginAttribute::Executed(const std::shared_ptr<ICallContext>& callContext,
                               std::span<Value> /*parameters*/, InvokeResult& /*invokeResult*/) const {
  auto* http = dynamic_cast<IHttpCallContext*>(callContext.get());
  std::shared_ptr<HttpContext> context = http ? http->HttpContext() : nullptr;
  if (!context) return;
  auto response = context->Response();
  SetHeader(*response, "Access-Control-Allow-Origin", AllowOrigin);
  SetHeader(*response, "Access-Control-Allow-Methods", AllowMethods);
  SetHeader(*response, "Access-Control-Allow-Credentials", AllowCredentials ? "true" : "false");
}

void IWebApiCallContext::Describe(TypeBuilder<IWebApiCallContext>& type) {
  type.Name("IWebApiCallContext").With(CallContextTypeAttribute::For<IWebApiCallContext>());
}

}  // namespace Corvane
