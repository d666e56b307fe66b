#include <corvane/http/rpc/HttpCorvaneRpcClient.h>

#include <corvane/core/BlockingScope.h>
#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/client/HttpProxyTunnel.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/config/Protocol.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

namespace Corvane {
namespace {

bool IsUpgraded(const ITcpClientBase& client) {
  return client.Protocol() == CorvaneRpcUtility::CorvaneRpcProtocol();
}

}  // namespace

void HttpCorvaneRpcClient::OnConnectingCore(ConnectingEventArgs& /*e*/) {
  // Every TCP connect starts again in HTTP, whatever the configuration or a plugin installs.
  SetAdapter(std::make_shared<HttpClientDataHandlingAdapter>());
  SetProtocol(Protocol::Http());
}

ITcpClient& HttpCorvaneRpcClient::Connect(std::chrono::milliseconds timeout) {
  // Not SyncRoot: the break takes SyncRoot before it wakes the upgrade's wait, so a close or a
  // Dispose during the wait would have to sit out the whole upgrade time-out. The TCP connect and
  // the handshake take SyncRoot themselves.
  std::lock_guard lock(m_connectMutex);
  if (RpcActor()->IsHandshaked()) return *this;
  if (!Online()) ConnectTcp(timeout);
  if (!IsUpgraded(*this)) Upgrade();
  HandshakeUpgraded(timeout);
  if (!RpcActor()->IsHandshaked()) throw NotConnectedException();
  return *this;
}

void HttpCorvaneRpcClient::HandshakeUpgraded(std::chrono::milliseconds timeout) {
  // Under SyncRoot no break can end the connection between the check and the handshake; once it
  // has ended, the base would connect again in HTTP and handshake without an upgrade.
  std::lock_guard lock(SyncRoot());
  if (!Online()) throw NotConnectedException();
  TcpCorvaneRpcClient::Connect(timeout);
}

void HttpCorvaneRpcClient::ConnectTcp(std::chrono::milliseconds timeout) {
  auto config = Config();
  auto proxy = config ? config->GetValue(HttpConfigExtensions::HttpProxyProperty()) : nullptr;
  if (!proxy) {
    // Only the TCP connection here: the upgrade and the handshake follow it.
    TcpClientBase::Connect(timeout);  // NOLINT(bugprone-parent-virtual-call)
    return;
  }
  detail::OpenProxyTunnel(*this, *proxy,
                          {[&](const IPEndPoint& at) { ConnectEndPoint(at, timeout, false); },
                           [&](HttpRequest& request) { return Await(request, timeout); },
                           [&](const std::string& message) { CloseAtOnce(message); }});
  if (UseSsl()) StartTls(timeout);
}

void HttpCorvaneRpcClient::CloseAtOnce(const std::string& message) {
  Close(message);
  if (auto connection = CurrentConnection()) {
    TryShutdown(*this, SocketShutdown::Both);
    BreakOut(*connection, message, true);
  }
}

void HttpCorvaneRpcClient::Upgrade() {
  HttpRequest request;
  AsMethod(InitHeaders(request), kUpgradeMethod);
  auto answer = Await(request, kUpgradeTimeout);
  if (answer->StatusCode() != "200") throw CorvaneException(answer->StatusMessage());
}

std::shared_ptr<HttpResponse> HttpCorvaneRpcClient::Await(HttpRequest& request,
                                                          std::chrono::milliseconds timeout) {
  // The connection may have broken since it was opened: the break no longer waits for Connect.
  if (!Online()) throw NotConnectedException();
  auto adapter = std::dynamic_pointer_cast<HttpClientDataHandlingAdapter>(DataHandlingAdapter());
  if (!adapter) throw InvalidOperationException("连接不在HTTP协议中。");
  {
    std::lock_guard lock(m_answerMutex);
    m_answer.reset();
    m_awaited = request.Method();
    m_broken = false;
  }
  adapter->ExpectResponse(request.Method());
  DefaultSend(request.BuildAsBytes());
  std::unique_lock lock(m_answerMutex);
  {
    BlockingScope blocking;
    m_answerChanged.wait_for(lock, timeout, [this] { return m_answer || m_broken; });
  }
  m_awaited.clear();
  auto answer = std::move(m_answer);
  if (!answer) {
    if (m_broken) throw NotConnectedException();
    throw TimeoutException("操作超时");
  }
  return answer;
}

void HttpCorvaneRpcClient::HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  auto* response = dynamic_cast<HttpResponse*>(requestInfo);
  if (response == nullptr) {
    TcpCorvaneRpcClient::HandleReceivedData(byteBlock, requestInfo);
    return;
  }
  auto answer = std::static_pointer_cast<HttpResponse>(response->shared_from_this());
  std::string awaited;
  {
    std::lock_guard lock(m_answerMutex);
    awaited = m_awaited;
  }
  if (awaited.empty()) return;
  const bool switches = awaited == kUpgradeMethod && answer->StatusCode() == "200";
  // A 407's body must be read off the connection before the proxy is asked again.
  if (!switches) {
    std::vector<uint8_t> body;
    answer->TryGetContent(body);
  }
  std::lock_guard lock(m_answerMutex);
  if (m_awaited != awaited) return;
  // Switched here on the receive path, so the HTTP parser hands what follows to the frame adapter.
  if (switches) SwitchProtocolToCorvaneRpc(*this);
  m_answer = std::move(answer);
  m_answerChanged.notify_all();
}

void HttpCorvaneRpcClient::OnBreaking(DisconnectEventArgs& e) {
  {
    std::lock_guard lock(m_answerMutex);
    m_broken = true;
    m_answerChanged.notify_all();
  }
  TcpCorvaneRpcClient::OnBreaking(e);
}

}  // namespace Corvane
