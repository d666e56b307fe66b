#pragma once

#include <memory>
#include <mutex>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/webrpc/common/RpcClientGate.h>

namespace Corvane {

/// The interface of XML-RPC clients: the RPC calls over an HTTP client.
class IXmlRpcClient : public virtual IRpcClient, public virtual IHttpClientBase {};

/// Calls the methods of an XML-RPC service (ours, or any other) by invoke key, over HTTP POST to
/// the path of the remote address, which must be a URL:
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetRemoteIPHost(*config, IPHost("http://127.0.0.1:7790/xmlrpc"));
///   auto client = BuildWithXmlRpcClient(config);
///   int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// Calls of one client run one at a time. OnlySend returns once the request is sent and WaitSend
/// once the response has come, both without looking at it (a typed call gives T{}). WaitInvoke
/// reads the result; it fails with RpcException carrying the status text for a status other than
/// "200", the fault's faultString for a fault document, or the reason for a body that is no
/// response; TimeoutException "操作超时" without a response; OperationCanceledException when the
/// option's token stops the wait; InvalidOperationException when the remote address is no URL.
/// A result that does not convert to the wanted type fails with its conversion error.
class XmlRpcClient : public HttpClientBase, public RpcClientGate, public virtual IXmlRpcClient {
 public:
  XmlRpcClient() = default;

  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;
  void Dispose() override { HttpClientBase::Dispose(); }

 private:
  std::mutex m_invokeMutex;  // one call at a time
};

/// A TClient (an XmlRpcClient type) from the configuration's container, set up with `config` and
/// connected (5000 ms).
template <class TClient = XmlRpcClient>
std::shared_ptr<TClient> BuildWithXmlRpcClient(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpClient<TClient>(std::move(config));
}

}  // namespace Corvane
