#pragma once

#include <memory>
#include <mutex>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/webrpc/common/RpcClientGate.h>

namespace Corvane {

/// The interface of Web API clients.
class IWebApiClient : public virtual IRpcClient, public virtual IHttpClientBase {};

/// Calls Web API endpoints by invoke key, "GET:/route?a={0}&b={1}" or "POST:/route?id={0}" (the
/// last argument then travels as the JSON body):
///
///   auto client = BuildWithWebApiClient(config);   // remote address 127.0.0.1:7792
///   int32_t sum = client->Invoke<int32_t>("GET:/calculator/add?a={0}&b={1}", InvokeOption::WaitInvoke, 1,
///   2);
///
/// Each inserted argument is written by the client's StringConverter (null as empty) and
/// percent-encoded, so no argument changes the URL's structure. Every call sends its request and
/// waits for the response; only WaitInvoke looks at it: "200" gives the result read from the body
/// by the StringConverter, "422" fails with RpcException carrying the ActionResult's message, any
/// other status with the reason phrase. RpcException "不是有效的url请求。" for a key that is not
/// one method word, one ":" and a URL; TimeoutException "操作超时" without a response;
/// OperationCanceledException when the option's token stops the wait.
class WebApiClient : public HttpClientBase, public RpcClientGate, public virtual IWebApiClient {
 public:
  WebApiClient() = default;

  const StringConverter& Converter() const { return m_converter; }

  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;
  void Dispose() override { HttpClientBase::Dispose(); }

 private:
  StringConverter m_converter;
};

/// A TClient (a WebApiClient type) from the configuration's container, set up with `config` and
/// connected (5000 ms).
template <class TClient = WebApiClient>
std::shared_ptr<TClient> BuildWithWebApiClient(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpClient<TClient>(std::move(config));
}

}  // namespace Corvane
