#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <corvane/rpc/attributes/IRpcActionFilter.h>
#include <corvane/rpc/attributes/RpcAttribute.h>
#include <corvane/rpc/registry/InvokeResult.h>

namespace Corvane {

template <class T>
class TypeBuilder;

enum class HttpMethodType : int32_t { GET = 0, POST = 1 };

/// A route template of a method or of a server type (several allowed): "[api]" stands for the
/// server type's short name, "[action]" for the method's proxy name; routes are lower case.
///   type.Name("UserServer").With(RouterAttribute{"[api]/[action]"});
struct RouterAttribute : Attribute {
  explicit RouterAttribute(std::string template_)
      : RouteTemple(template_.rfind('/', 0) == 0 ? std::move(template_) : "/" + template_) {}
  std::string RouteTemple;
};

/// Offers a described method as a Web API endpoint: a GET takes every argument from the query, a
/// POST its last one from the body.
///   type.Method("Sum", &Math::Sum, {"a", "b"}).With(WebApiAttribute{HttpMethodType::GET});
struct WebApiAttribute : RpcAttribute {
  explicit WebApiAttribute(HttpMethodType method = HttpMethodType::GET) : Method(method) {}

  HttpMethodType Method;

  /// "GET:/route?a={0}&b={1}", or "POST:/route?a={0}" (the last argument is the body), with the
  /// first route of GetRouteUrls; the call context takes no place.
  std::string GetInvokenKey(const MethodInstance& methodInstance) const override;
  std::vector<std::string> GetGenericConstraintTypes() const override {
    return {"Corvane.Rpc.WebApi.IWebApiClient"};
  }
  /// The routes of the method: its RouterAttributes, else its server type's, each lower-cased
  /// with its placeholders filled and without repeats; with no template at all
  /// "/<declaring type>/<method>", lower case.
  std::vector<std::string> GetRouteUrls(const MethodInstance& methodInstance) const;

  static void Describe(TypeBuilder<WebApiAttribute>& type);
};

/// The body of an unsuccessful Web API answer: {"Status":5,"Message":"..."}.
struct ActionResult {
  InvokeStatus Status = InvokeStatus::Ready;
  std::optional<std::string> Message;
  static void Describe(TypeBuilder<ActionResult>& type);
};

/// A filter that adds CORS headers to the HTTP response of a successful call of any web dialect.
/// Browsers refuse credentials with the origin "*", which is the safe side; the request's Origin
/// is never echoed.
struct OriginAttribute : RpcActionFilterAttribute {
  bool AllowCredentials = true;
  std::string AllowMethods = "PUT,POST,GET,DELETE,OPTIONS,HEAD,PATCH";
  std::string AllowOrigin = "*";

  void Executed(const std::shared_ptr<ICallContext>& callContext, std::span<Value> parameters,
                InvokeResult& invokeResult) const override;
};

}  // namespace Corvane
