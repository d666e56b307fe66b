#include <corvane/http/rpc/HttpCorvaneRpcClient.h>

#include <corvane/core/BlockingScope.h>
#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/config/Protocol.h>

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
  std::lock_guard lock(SyncRoot());
  if (RpcActor()->IsHandshaked()) return *this;
  if (!Online()) TcpClientBase::Connect(timeout);
  if (!IsUpgraded(*this)) Upgrade();
  TcpCorvaneRpcClient::Connect(timeout);
  if (!RpcActor()->IsHandshaked()) throw NotConnectedException();
  return *this;
}

void HttpCorvaneRpcClient::Upgrade() {
  auto adapter = std::dynamic_pointer_cast<HttpClientDataHandlingAdapter>(DataHandlingAdapter());
  if (!adapter) throw InvalidOperationException("连接不在HTTP协议中。");
  HttpRequest request;
  AsMethod(InitHeaders(request), kUpgradeMethod);
  {
    std::lock_guard lock(m_upgradeMutex);
    m_upgradeAnswer.reset();
    m_waiting = true;
    m_broken = false;
  }
  adapter->ExpectResponse(kUpgradeMethod);
  DefaultSend(request.BuildAsBytes());
  std::unique_lock lock(m_upgradeMutex);
  {
    BlockingScope blocking;
    m_upgradeChanged.wait_for(lock, kUpgradeTimeout, [this] { return m_upgradeAnswer || m_broken; });
  }
  m_waiting = false;
  auto answer = std::move(m_upgradeAnswer);
  if (!answer) {
    if (m_broken) throw CorvaneException("未知错误");
    throw TimeoutException("操作超时");
  }
  if (answer->StatusCode() != "200") throw CorvaneException(answer->StatusMessage());
}

void HttpCorvaneRpcClient::HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  auto* response = dynamic_cast<HttpResponse*>(requestInfo);
  if (response == nullptr) {
    TcpCorvaneRpcClient::HandleReceivedData(byteBlock, requestInfo);
    return;
  }
  auto answer = std::static_pointer_cast<HttpResponse>(response->shared_from_this());
  std::lock_guard lock(m_upgradeMutex);
  if (!m_waiting) return;
  // Switched here on the receive path, so the HTTP parser hands what follows to the frame adapter.
  if (answer->StatusCode() == "200") SwitchProtocolToCorvaneRpc(*this);
  m_upgradeAnswer = std::move(answer);
  m_upgradeChanged.notify_all();
}

void HttpCorvaneRpcClient::OnBreaking(DisconnectEventArgs& e) {
  {
    std::lock_guard lock(m_upgradeMutex);
    m_broken = true;
    m_upgradeChanged.notify_all();
  }
  if (auto adapter = std::dynamic_pointer_cast<detail::HttpParserAdapter>(DataHandlingAdapter()))
    adapter->ConnectionClosed();
  TcpCorvaneRpcClient::OnBreaking(e);
}

}  // namespace Corvane
