#pragma once
// The CONNECT tunnel through an HTTP proxy, shared by the clients whose connection begins as
// HTTP/1.1 (HttpClientBase, HttpCorvaneRpcClient): each gives its own way of reaching the proxy
// and of exchanging one request for its whole answer.

#include <functional>
#include <memory>
#include <string>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/sockets/interfaces/ITcpClient.h>

namespace Corvane {
class HttpRequest;
class HttpResponse;
}  // namespace Corvane

namespace Corvane::detail {

struct ProxyTunnelSteps {
  /// Opens the TCP connection to the proxy, in the clear.
  std::function<void(const IPEndPoint& proxy)> ConnectToProxy;
  /// Sends the request and returns the answer with its body read; throws on a time-out.
  std::function<std::shared_ptr<HttpResponse>(HttpRequest& request)> Exchange;
  /// Ends the connection to the proxy, ended when it returns (TcpConnectionBase::CloseAtOnce).
  std::function<void(const std::string& message)> Close;
};

/// Connects `client` to `proxy` and asks it for a tunnel to the client's "RemoteIPHost", answering
/// a Basic challenge with the proxy's credential and connecting again when the proxy closes after
/// its 407. The configured remote host is never changed. TLS to the target, if any, is the
/// caller's next step. On failure the connection is closed and CorvaneException
/// "未指定代理的凭据。", "未指定代理身份验证质询。", "该凭证类型不支持" or the proxy's status
/// message is thrown (ArgumentNullException "iPHost不能为空。" without a target or proxy address).
/// The answer to the challenge carries the password and is never logged.
void OpenProxyTunnel(const ITcpClient& client, const HttpProxy& proxy, const ProxyTunnelSteps& steps);

}  // namespace Corvane::detail
