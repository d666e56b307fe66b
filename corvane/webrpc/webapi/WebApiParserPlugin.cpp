#include <corvane/webrpc/webapi/WebApiParserPlugin.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/rpc/registry/MethodFlags.h>
#include <corvane/webrpc/common/WebRpcExecution.h>
#include <corvane/webrpc/webapi/WebApiCallContext.h>
#include <corvane/webrpc/webapi/WebApiText.h>

namespace Corvane {

namespace {

const WebApiAttribute* AttributeOf(const MethodInstance& method) {
  return method.GetAttribute<WebApiAttribute>();
}

bool IsText(const TypeInfo& type) {
  const TypeInfo* at = &type;
  if (at->Kind() == TypeKind::Optional) at = at->ElementType();
  return at->Kind() == TypeKind::String;
}

bool IsJson(const HttpBase& message) {
  std::optional<std::string> type = message.ContentType();
  if (!type) type = message.GetHeader("content-type");
  return type && HttpText::ToLower(*type).find("application/json") != std::string::npos;
}

/// A text parameter sent as JSON arrives quoted and escaped; only a JSON string or null is read
/// as such, any other body stays the text itself.
std::optional<Value> DecodedText(const std::string& body, const TypeInfo& type) {
  try {
    auto json = JsonFormatter::Parse(body);
    if (json.is_string()) return JsonFormatter::FromTree(json, type);
    if (json.is_null()) return type.IsValueType() ? type.CreateValue() : Value();
  } catch (const std::exception&) {
    // Not JSON: the raw text.
  }
  return std::nullopt;
}

struct Answer {
  std::string Status;
  std::string Reason;
};

Answer AnswerOf(InvokeStatus status) {
  switch (status) {
    case InvokeStatus::Success:
      return {"200", "Success"};
    case InvokeStatus::UnFound:
      return {"404", "UnFound"};
    case InvokeStatus::UnEnable:
      return {"405", "UnEnable"};
    case InvokeStatus::InvocationException:
      return {"422", "InvocationException"};
    default:
      return {"422", "Exception"};
  }
}

}  // namespace

std::shared_ptr<WebApiParserPlugin> WebApiParserPlugin::Create(
    const std::shared_ptr<Corvane::RpcStore>& rpcStore) {
  auto plugin = std::make_shared<WebApiParserPlugin>(Passkey{});
  Join(rpcStore, "WebApiParserPlugin", plugin);
  return plugin;
}

void WebApiParserPlugin::OnRegisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  std::vector<std::pair<std::string, std::shared_ptr<MethodInstance>>> added;
  try {
    for (const auto& method : methods) {
      const WebApiAttribute* attribute = AttributeOf(*method);
      if (attribute == nullptr) continue;
      for (auto& route : attribute->GetRouteUrls(*method)) {
        RouteMap().Add(route, method);
        added.emplace_back(std::move(route), method);
      }
    }
  } catch (...) {
    for (const auto& [route, method] : added) RouteMap().Remove(route, *method);
    throw;
  }
}

void WebApiParserPlugin::OnUnregisterServer(std::span<const std::shared_ptr<MethodInstance>> methods) {
  for (const auto& method : methods) {
    const WebApiAttribute* attribute = AttributeOf(*method);
    if (attribute == nullptr) continue;
    for (const auto& route : attribute->GetRouteUrls(*method)) RouteMap().Remove(route, *method);
  }
}

void WebApiParserPlugin::OnGet(ITcpClientBase& client, HttpContextEventArgs& e) {
  Handle(client, e, false);
}

void WebApiParserPlugin::OnPost(ITcpClientBase& client, HttpContextEventArgs& e) {
  Handle(client, e, true);
}

void WebApiParserPlugin::Dispose() {
  WebRpcParser::Dispose();
  PluginBase::Dispose();
}

void WebApiParserPlugin::Handle(ITcpClientBase& client, HttpContextEventArgs& e, bool post) {
  if (!e.Context) return;
  auto request = e.Context->Request();
  auto method = RouteMap().GetMethodInstance(HttpText::ToLower(request->RelativeURL()));
  if (!method) return;
  e.Handled = true;
  auto callContext = std::make_shared<WebApiCallContext>(SharedConnection(client), e.Context, method);

  auto bind = [&](const MethodInstance& found) {
    const auto& parameters = found.Parameters();
    const bool withContext = HasFlag(found.MethodFlags(), MethodFlags::IncludeCallContext);
    const size_t first = withContext ? 1 : 0;
    std::vector<Value> arguments;
    if (withContext) arguments.push_back(found.CallContextArgument(callContext));
    for (size_t i = first; i < parameters.size(); ++i) {
      const TypeInfo& type = parameters[i].Type();
      if (post && i + 1 == parameters.size()) {
        std::string body = GetBody(*request);
        std::optional<Value> decoded =
            IsText(type) && IsJson(*request) ? DecodedText(body, type) : std::nullopt;
        arguments.push_back(decoded ? std::move(*decoded) : WebApiText::FromText(m_converter, body, type));
        continue;
      }
      std::optional<std::string> text = request->Query().Get(parameters[i].Name);
      arguments.push_back(!text || text->empty() ? MissingArgument(parameters[i], false)
                                                 : WebApiText::FromText(m_converter, *text, type));
    }
    return arguments;
  };
  InvokeResult result = ExecuteWebRpcCall(RpcStore(), method, bind, callContext);

  auto response = e.Context->Response();
  if (response->Responsed()) return;
  std::string body;
  if (result.Status == InvokeStatus::Success) {
    try {
      body = WebApiText::ToText(m_converter, result.Result);
    } catch (const std::exception& failure) {
      result.Status = InvokeStatus::Exception;
      result.Message = failure.what();
    }
  }
  if (result.Status != InvokeStatus::Success) {
    ActionResult action{result.Status, result.Message};
    body = JsonFormatter::Serialize(action);
  }
  Answer answer = AnswerOf(result.Status);
  FromJson(SetStatus(*response, answer.Status, answer.Reason), body);
  response->Answer();
}

std::shared_ptr<WebApiParserPlugin> UseWebApi(IPluginsManager& pluginsManager) {
  return UseParserPlugin<WebApiParserPlugin>(pluginsManager);
}

}  // namespace Corvane
