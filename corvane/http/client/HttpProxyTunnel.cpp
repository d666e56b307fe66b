#include <corvane/http/client/HttpProxyTunnel.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/http/client/AuthenticationChallenge.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane::detail {

namespace {

constexpr const char* kNoCredential = "未指定代理的凭据。";
constexpr const char* kNoChallenge = "未指定代理身份验证质询。";
constexpr const char* kProxyClosed = "代理要求关闭连接，随后重写连接。";
constexpr const char* kTunnelFailed = "代理连接失败。";
constexpr const char* kNoHost = "iPHost不能为空。";

void MakeConnectRequest(HttpRequest& request, const std::string& target) {
  InitHeaders(request);
  SetHost(request, target);
  request.SetUrl(target, true);
  AsMethod(request, "CONNECT");
}

void AnswerChallenge(HttpRequest& request, const HttpResponse& challenge, const HttpProxy& proxy) {
  const auto& credential = proxy.Credential();
  if (!credential) throw CorvaneException(kNoCredential);
  const auto header = challenge.GetHeader(HttpHeaders::ProxyAuthenticate);
  if (!header || header->empty()) throw CorvaneException(kNoChallenge);
  AuthenticationChallenge answer(*header, *credential, 0);
  SetHeader(request, HttpHeaders::ProxyAuthorization, answer.ToString());
}

// An HTTP/1.0 proxy closes after its answer unless it says "keep-alive", often without saying
// "close"; a second CONNECT on that connection would be lost.
bool ProxyCloses(const HttpResponse& answer) {
  if (answer.CloseConnection()) return true;
  if (answer.ProtocolVersion() != "1.0") return false;
  const auto connection = answer.GetHeader(HttpHeaders::Connection);
  return !connection || !HttpText::EqualsIgnoreCase(HttpText::Trim(*connection), "keep-alive");
}

}  // namespace

void OpenProxyTunnel(const ITcpClient& client, const HttpProxy& proxy, const ProxyTunnelSteps& steps) {
  const auto target = client.RemoteIPHost();
  if (!target) throw ArgumentNullException(kNoHost);
  const std::optional<IPEndPoint> proxyEndPoint = proxy.Host().EndPoint();
  if (!proxyEndPoint) throw ArgumentNullException(kNoHost);
  steps.ConnectToProxy(*proxyEndPoint);
  try {
    HttpRequest request;
    MakeConnectRequest(request, target->Host());
    auto answer = steps.Exchange(request);
    if (answer && answer->IsProxyAuthenticationRequired()) {
      AnswerChallenge(request, *answer, proxy);
      if (ProxyCloses(*answer) || !client.Online()) {
        steps.Close(kProxyClosed);
        steps.ConnectToProxy(*proxyEndPoint);
      }
      answer = steps.Exchange(request);
    }
    if (!answer || answer->StatusCode() != "200") {
      throw CorvaneException(answer ? answer->StatusMessage()
                                    : StringResStore::GetDescription(CorvaneStatus::UnknownError));
    }
  } catch (...) {
    steps.Close(kTunnelFailed);
    throw;
  }
}

}  // namespace Corvane::detail
