#include <corvane/http/websocket/WebSocketServerPlugin.h>

#include <corvane/core/tasks/EasyTask.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketDataHandlingAdapter.h>
#include <corvane/sockets/config/Protocol.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {
namespace {

constexpr int32_t kAnswerBlockSize = 65536;
constexpr std::chrono::milliseconds kCloseDelay{200};
constexpr uint16_t kNormalClosure = 1000;

void SendAnswer(ITcpClientBase& client, HttpResponse& response) {
  ByteBlock block(kAnswerBlockSize);
  response.Build(block);
  client.DefaultSend(block.Span());
}

// Ends the connection after what was sent has arrived: closing at once with unread input would
// reset it and lose the last frame.
void CloseAfterSend(ITcpClientBase& client, std::string message) {
  TryShutdown(client, SocketShutdown::Send);
  std::weak_ptr<ITcpClientBase> weak;
  if (auto* connection = dynamic_cast<TcpConnectionBase*>(&client)) weak = connection->weak_from_this();
  EasyTask::DelayRun(kCloseDelay, [weak, message = std::move(message)] {
    if (auto target = weak.lock()) target->Close(message);
  });
}

template <class Handler, class Twin, class Args>
bool RaiseOn(ITcpClientBase& client, Handler handler, Twin twin, Args& e) {
  auto manager = client.PluginsManager();
  return manager && manager->Raise(handler, twin, client, e);
}

}  // namespace

const DependencyProperty<bool>& WebSocketServerPlugin::HandshakedProperty() {
  static const auto& property =
      DependencyProperty<bool>::Register<WebSocketServerPlugin>("Handshaked", false);
  return property;
}

const DependencyProperty<std::string>& WebSocketServerPlugin::WebSocketVersionProperty() {
  static const auto& property =
      DependencyProperty<std::string>::Register<WebSocketServerPlugin>("WebSocketVersion", "13");
  return property;
}

WebSocketServerPlugin& WebSocketServerPlugin::SetWSUrl(std::string url) {
  m_wsUrl = url.empty() ? "/" : std::move(url);
  return *this;
}

WebSocketServerPlugin& WebSocketServerPlugin::NoAutoClose() {
  m_autoClose = false;
  return *this;
}

WebSocketServerPlugin& WebSocketServerPlugin::UseAutoPong() {
  m_autoPong = true;
  return *this;
}

WebSocketServerPlugin& WebSocketServerPlugin::SetCallback(FrameCallback callback) {
  m_callback = std::move(callback);
  return *this;
}

void WebSocketServerPlugin::OnGet(ITcpClientBase& client, HttpContextEventArgs& e) {
  const auto& request = *e.Context->Request();
  if ((m_wsUrl == "/" || UrlEquals(request, m_wsUrl)) && client.Protocol() == Protocol::Http()) {
    e.Handled = true;
    if (auto* httpClient = dynamic_cast<IHttpSocketClient*>(&client))
      SwitchProtocolToWebSocket(*httpClient, e.Context);
  }
  HttpPluginBase<ITcpClientBase>::OnGet(client, e);
}

void WebSocketServerPlugin::OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) {
  auto* frame = dynamic_cast<WSDataFrame*>(e.RequestInfo());
  if (frame != nullptr && client.Protocol() == Protocol::WebSocket()) {
    e.Handled = true;
    WSDataFrameEventArgs args(std::make_shared<WSDataFrame>(*frame));
    OnHandleWSDataFrame(client, args);
  }
  HttpPluginBase<ITcpClientBase>::OnReceivedData(client, e);
}

void WebSocketServerPlugin::OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) {
  const auto& frame = *e.DataFrame;
  if (m_autoClose && frame.Opcode == WSDataType::Close) {
    MsgEventArgs closing(CloseMessageOf(frame.Payload()));
    RaiseOn(client, &IWebSocketPlugin::OnClosing, &IWebSocketPlugin::OnClosingAsync, closing);
    // The peer's code goes back, or 1000 for a payload that starts with none (the text alone).
    CloseWithWS(client, CloseCodeIn(frame.Payload()).value_or(kNormalClosure), "");
    CloseAfterSend(client, closing.Message);
    return;
  }
  if (m_autoPong && frame.Opcode == WSDataType::Ping) {
    PongWS(client, frame.Payload());
    return;
  }
  if (RaiseOn(client, &IWebSocketPlugin::OnHandleWSDataFrame, &IWebSocketPlugin::OnHandleWSDataFrameAsync, e))
    return;
  if (m_callback) m_callback(client, e);
}

std::shared_ptr<WebSocketServerPlugin> UseWebSocket(IPluginsManager& pluginsManager) {
  auto plugin = std::make_shared<WebSocketServerPlugin>();
  pluginsManager.Add(plugin);
  return plugin;
}

bool SwitchProtocolToWebSocket(IHttpSocketClient& client, const std::shared_ptr<HttpContext>& context) {
  if (client.Protocol() == Protocol::WebSocket()) return true;
  if (client.Protocol() != Protocol::Http()) return false;
  const auto request = context->Request();
  const auto response = context->Response();
  if (!WSTools::TryGetResponse(*request, *response)) {
    client.Close("WebSocket连接协议不正确");
    return false;
  }
  auto& connection = static_cast<ITcpClientBase&>(client);
  HttpContextEventArgs handshaking(std::make_shared<HttpContext>(request, response));
  handshaking.IsPermitOperation = true;
  RaiseOn(connection, &IWebSocketPlugin::OnHandshaking, &IWebSocketPlugin::OnHandshakingAsync, handshaking);
  if (response->Responsed()) return false;
  if (!handshaking.IsPermitOperation) {
    SetStatus(*response, "403", "Forbidden");
    SendAnswer(connection, *response);
    CloseAfterSend(connection, "主动拒绝WebSocket连接");
    return false;
  }
  // The reader is in place before the 101 leaves, and bytes that came with the upgrade request
  // reach it; "Handshaked" is seen only once the 101 is on its way.
  client.SetDataHandlingAdapter(std::make_shared<WebSocketDataHandlingAdapter>());
  client.SetProtocol(Protocol::WebSocket());
  SendAnswer(connection, *response);
  SetHandshaked(connection, true);
  HttpContextEventArgs handshaked(context);
  RaiseOn(connection, &IWebSocketPlugin::OnHandshaked, &IWebSocketPlugin::OnHandshakedAsync, handshaked);
  return true;
}

Task<bool> SwitchProtocolToWebSocketAsync(std::shared_ptr<HttpSocketClient> client,
                                          std::shared_ptr<HttpContext> context) {
  return EasyTask::Run([client = std::move(client), context = std::move(context)] {
    return SwitchProtocolToWebSocket(*client, context);
  });
}

}  // namespace Corvane
