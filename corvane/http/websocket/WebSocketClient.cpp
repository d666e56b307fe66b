#include <corvane/http/websocket/WebSocketClient.h>

#include <corvane/core/tasks/EasyTask.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketDataHandlingAdapter.h>

namespace Corvane {
namespace {

constexpr std::string_view kMoreInformation =
    "，更多信息请捕获WebSocketConnectException异常，获得HttpContext得知。";

std::string Trimmed(const std::optional<std::string>& text) {
  return text ? std::string(HttpText::Trim(*text)) : std::string();
}

}  // namespace

ITcpClient& WebSocketClientBase::Connect(std::chrono::milliseconds timeout) {
  return Connect(std::stop_token{}, timeout);
}

ITcpClient& WebSocketClientBase::Connect(std::stop_token token, std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_connectMutex);
  if (Online() && GetHandshaked(*this)) return *this;
  if (!Online()) HttpClientBase::Connect(timeout);
  const auto remote = RemoteIPHost();
  const std::string url = remote && remote->IsUri() ? remote->GetUrlPath().value_or("") : "";
  std::string key;
  auto request = WSTools::GetWSRequest(remote ? remote->Host() : "", url, GetWebSocketVersion(*this), key);
  HttpContextEventArgs handshaking(std::make_shared<HttpContext>(request));
  OnHandshaking(handshaking);
  {
    std::lock_guard keyLock(m_keyMutex);
    m_expectedAccept = WSTools::CalculateBase64Key(key);
  }
  std::shared_ptr<HttpResponse> response;
  try {
    response = Request(*request, false, timeout, std::move(token));
  } catch (...) {
    std::lock_guard keyLock(m_keyMutex);
    m_expectedAccept.clear();
    throw;
  }
  {
    std::lock_guard keyLock(m_keyMutex);
    m_expectedAccept.clear();
  }
  if (!response) throw OperationCanceledException("WebSocket握手已取消。");
  auto context = std::make_shared<HttpContext>(request, response);
  if (HttpText::Trim(response->StatusCode()) != "101") {
    throw WebSocketConnectException(
        "协议升级失败，信息：" + response->StatusMessage() + std::string(kMoreInformation), context);
  }
  if (!GetHandshaked(*this)) {
    // Closed through the normal break-out, so Online is false when the exception arrives.
    Close("WS服务器返回的应答码不正确");
    throw WebSocketConnectException("WS服务器返回的应答码不正确" + std::string(kMoreInformation), context);
  }
  HttpContextEventArgs handshaked(context);
  OnHandshaked(handshaked);
  return *this;
}

Task<void> WebSocketClientBase::ConnectAsync(std::stop_token token, std::chrono::milliseconds timeout) {
  std::weak_ptr<TcpConnectionBase> weak = weak_from_this();
  return EasyTask::Run([weak, token = std::move(token), timeout] {
    auto self = std::dynamic_pointer_cast<WebSocketClientBase>(weak.lock());
    if (!self) throw ObjectDisposedException("WebSocketClient");
    self->Connect(token, timeout);
  });
}

void WebSocketClientBase::TakeUpgrade(HttpResponse& response) {
  if (HttpText::Trim(response.StatusCode()) != "101") return;
  const auto accept = Trimmed(response.GetHeader("sec-websocket-accept"));
  {
    std::lock_guard keyLock(m_keyMutex);
    if (m_expectedAccept.empty() || accept.empty() || !HttpText::EqualsIgnoreCase(accept, m_expectedAccept))
      return;
  }
  // Here on the receive path, the HTTP parser stops at once and hands what follows to the reader.
  SetAdapter(std::make_shared<WebSocketDataHandlingAdapter>());
  SetHandshaked(*this, true);
}

void WebSocketClientBase::HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  if (auto* frame = dynamic_cast<WSDataFrame*>(requestInfo)) {
    WSDataFrameEventArgs e(std::make_shared<WSDataFrame>(*frame));
    OnHandleWSDataFrame(e);
    return;
  }
  if (auto* response = dynamic_cast<HttpResponse*>(requestInfo); response && !GetHandshaked(*this)) {
    TakeUpgrade(*response);
  }
  HttpClientBase::HandleReceivedData(byteBlock, requestInfo);
}

void WebSocketClientBase::OnBreaking(DisconnectEventArgs& e) {
  SetHandshaked(*this, false);
  HttpClientBase::OnBreaking(e);
}

void WebSocketClientBase::OnHandshaking(HttpContextEventArgs& e) {
  if (RaisePlugins(&IWebSocketPlugin::OnHandshaking, &IWebSocketPlugin::OnHandshakingAsync, e)) return;
  m_handshaking.Invoke(*this, e);
}

void WebSocketClientBase::OnHandshaked(HttpContextEventArgs& e) {
  if (RaisePlugins(&IWebSocketPlugin::OnHandshaked, &IWebSocketPlugin::OnHandshakedAsync, e)) return;
  m_handshaked.Invoke(*this, e);
}

void WebSocketClientBase::OnHandleWSDataFrame(WSDataFrameEventArgs& e) {
  RaisePlugins(&IWebSocketPlugin::OnHandleWSDataFrame, &IWebSocketPlugin::OnHandleWSDataFrameAsync, e);
}

void WebSocketClient::OnHandleWSDataFrame(WSDataFrameEventArgs& e) {
  m_received.Invoke(*this, *e.DataFrame);
  WebSocketClientBase::OnHandleWSDataFrame(e);
}

}  // namespace Corvane
