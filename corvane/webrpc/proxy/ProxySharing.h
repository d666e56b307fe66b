#pragma once
// Publishing a store's proxy source on a small HTTP service of its own, and fetching such text:
//
//   store->SetOnRequestProxy([](HttpRequest& request) { return IsTrusted(request); });  // optional
//   ShareProxy(*store, IPHost("127.0.0.1:7791"));
//   // GET /proxy?proxy=jsonrpc,xmlrpc&namespace=My.Client  (proxy=all for every dialect)
//   std::string text = GetProxyInfo("http://127.0.0.1:7791/proxy?proxy=all");
//
// The service is the store's ProxyService: held only once it has started, cleared by
// StopShareProxy and disposed with the store. Call ShareProxy and StopShareProxy from one thread.
// Every request to the store's ProxyUrl is answered: the text with 200 (offered as NAMESPACE.cs),
// 403 "拒绝响应内容" when the store's OnRequestProxy refuses, 400 without a "proxy" entry or with
// a "namespace" that is not dot-separated identifiers, 500 when generation fails; other paths 404.

#include <chrono>
#include <memory>
#include <string>

#include <corvane/sockets/config/IPHost.h>

namespace Corvane {

class RpcStore;
class HttpService;

/// Starts sharing at `ipHost`; nothing when the store already shares. ObjectDisposedException on
/// a disposed store; the service's own failures (a port in use) pass on, and nothing is kept.
void ShareProxy(RpcStore& store, const IPHost& ipHost);
/// Ends sharing; the store may share again.
void StopShareProxy(RpcStore& store);
/// The service that shares the store's proxy; null when it does not share.
std::shared_ptr<HttpService> ProxyShareService(const RpcStore& store);

/// The body of a GET of `url` (http or https; the certificate is checked), without a UTF-8
/// byte-order mark. RpcException with the status for a status outside 2xx; the client's errors
/// (connect, time-out) pass on.
std::string Get(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(10));
/// Get, failing with CorvaneException "未知错误" for an empty answer.
std::string GetProxyInfo(const std::string& url);

}  // namespace Corvane
