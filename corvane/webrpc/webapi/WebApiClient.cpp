#include <corvane/webrpc/webapi/WebApiClient.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/webapi/WebApiAttribute.h>
#include <corvane/webrpc/webapi/WebApiText.h>

namespace Corvane {

namespace {

constexpr const char* kBadKeyText = "不是有效的url请求。";

std::string PercentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string Url(const std::string& pattern, const std::vector<Value>& parameters,
                const StringConverter& converter) {
  if (parameters.empty()) return pattern;
  std::vector<std::string> texts;
  texts.reserve(parameters.size());
  for (const auto& parameter : parameters) {
    texts.push_back(
        PercentEncoded(parameter.IsNull() ? std::string() : WebApiText::ToText(converter, parameter)));
  }
  std::vector<FormatArg> args(texts.begin(), texts.end());
  return Format(pattern, args);
}

}  // namespace

RpcCallResult WebApiClient::InvokeBoxed(const RpcCall& call) {
  size_t colon = call.InvokeKey.find(':');
  if (colon == std::string::npos || call.InvokeKey.find(':', colon + 1) != std::string::npos)
    throw RpcException(kBadKeyText);
  const std::string word = call.InvokeKey.substr(0, colon);
  if (word != "GET" && word != "POST") throw RpcException(kBadKeyText);
  const IInvokeOption& option = call.Option != nullptr ? *call.Option : InvokeOption::WaitInvoke;
  ThrowIfStopped(option);
  std::optional<IPHost> remote = RemoteIPHost();

  HttpRequest request;
  InitHeaders(request);
  if (remote) SetHost(request, remote->Host());
  request.SetUrl(Url(call.InvokeKey.substr(colon + 1), call.Parameters, m_converter));
  if (word == "GET") {
    AsGet(request);
  } else {
    AsPost(request);
    if (!call.Parameters.empty()) {
      const Value& last = call.Parameters.back();
      FromJson(request,
               last.IsNull() ? std::string("null") : JsonFormatter::Serialize(*last.Type(), last.Data()));
    }
  }
  std::shared_ptr<HttpResponse> response =
      RequestContent(request, false, UsableTimeout(option.Timeout()), option.Token());
  if (option.FeedbackType() != FeedbackType::WaitInvoke) return {};
  if (!response) throw OperationCanceledException();
  const std::string& status = response->StatusCode();
  if (status == "422") {
    auto action = JsonFormatter::Deserialize<ActionResult>(GetBody(*response));
    throw RpcException(action.Message.value_or(""));
  }
  if (status != "200") throw RpcException(response->StatusMessage());
  RpcCallResult result;
  if (call.ResultType != nullptr)
    result.Result = WebApiText::FromText(m_converter, GetBody(*response), *call.ResultType);
  return result;
}

Task<RpcCallResult> WebApiClient::InvokeBoxedAsync(RpcCall call) {
  return InvokeOnPool(std::dynamic_pointer_cast<WebApiClient>(shared_from_this()), std::move(call));
}

}  // namespace Corvane
