#include <corvane/webrpc/jsonrpc/JsonRpcParserPlugin.h>

#include <span>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/config/DependencyObject.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/webrpc/common/WebRpcExecution.h>
#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>

namespace Corvane {

namespace {

constexpr std::string_view kMark = "jsonrpc";

// The cutter of one connection lives in the connection's own property bag.
const DependencyProperty<std::shared_ptr<JsonObjectCutter>>& CutterProperty() {
  static const auto& property =
      DependencyProperty<std::shared_ptr<JsonObjectCutter>>::Register<JsonRpcParserPlugin>("JsonRpcCutter",
                                                                                           nullptr);
  return property;
}

std::shared_ptr<JsonObjectCutter> CutterOf(ITcpClientBase& client) {
  auto adapter = client.DataHandlingAdapter();
  if (!dynamic_cast<NormalDataHandlingAdapter*>(adapter.get())) return nullptr;
  auto* bag = dynamic_cast<IDependencyObject*>(&client);
  if (bag == nullptr) return nullptr;
  auto cutter = bag->GetValue(CutterProperty());
  if (!cutter) {
    cutter = std::make_shared<JsonObjectCutter>(static_cast<size_t>(adapter->MaxPackageSize()));
    bag->SetValue(CutterProperty(), cutter);
  }
  return cutter;
}

}  // namespace

std::shared_ptr<JsonRpcParserPlugin> JsonRpcParserPlugin::Create(
    const std::shared_ptr<Corvane::RpcStore>& rpcStore) {
  auto plugin = std::make_shared<JsonRpcParserPlugin>(Passkey{});
  Join(rpcStore, "JsonRpcParserPlugin", plugin);
  return plugin;
}

std::string JsonRpcParserPlugin::JsonRpcUrl() const {
  std::lock_guard lock(m_mutex);
  return m_jsonRpcUrl;
}

JsonRpcParserPlugin& JsonRpcParserPlugin::SetJsonRpcUrl(const std::string& jsonRpcUrl) {
  std::lock_guard lock(m_mutex);
  m_jsonRpcUrl = jsonRpcUrl.empty() ? "/" : jsonRpcUrl;
  return *this;
}

JsonRpcParserPlugin& JsonRpcParserPlugin::NoSwitchProtocol() {
  m_autoSwitch = false;
  return *this;
}

void JsonRpcParserPlugin::OnConnecting(ITcpClientBase& client, OperationEventArgs& /*e*/) {
  if (m_autoSwitch && client.Protocol() == Protocol::TCP()) SwitchProtocolToTcpJsonRpc(client);
}

void JsonRpcParserPlugin::OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) {
  if (!(client.Protocol() == JsonRpcConfigExtensions::TcpJsonRpc()) || e.ByteBlock == nullptr) return;
  auto cutter = CutterOf(client);
  JsonObjectCutter::Texts texts = JsonObjectCutter::Cut(cutter.get(), e.ByteBlock->Span());
  // Every byte of a pending or beginning object belongs to the JSON-RPC stream; a whole message
  // stays with the other plugins unless it is a request.
  for (auto& text : texts.Items) {
    if (text.find(kMark) == std::string::npos) continue;
    e.Handled = true;
    Take(client, JRPT::Tcp, std::move(text));
  }
  if (texts.Streamed) e.Handled = true;
}

void JsonRpcParserPlugin::OnPost(ITcpClientBase& client, HttpContextEventArgs& e) {
  const std::string url = JsonRpcUrl();
  if (!e.Context || (url != "/" && !UrlEquals(*e.Context->Request(), url))) return;
  e.Handled = true;
  std::string body;
  try {
    body = GetBody(*e.Context->Request());
  } catch (...) {
    // An unreadable body is answered as one that is no JSON.
  }
  Take(client, JRPT::Http, std::move(body), e.Context);
}

void JsonRpcParserPlugin::OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) {
  std::optional<std::string> text = m_texts.Collect(client, *e.DataFrame);
  if (!text || text->find(kMark) == std::string::npos) return;
  e.Handled = true;
  Take(client, JRPT::Websocket, std::move(*text));
}

void JsonRpcParserPlugin::OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) {
  m_texts.Forget(client);
  WebSocketPluginBase<>::OnDisconnected(client, e);
}

void JsonRpcParserPlugin::Dispose() {
  WebRpcParser::Dispose();
  PluginBase::Dispose();
}

void JsonRpcParserPlugin::Take(ITcpClientBase& client, JRPT jrpt, std::string text,
                               std::shared_ptr<HttpContext> httpContext) {
  auto context = std::make_shared<JsonRpcCallContext>(SharedConnection(client), jrpt, std::move(text),
                                                      std::move(httpContext));
  WorkerPool::Default().Post([self = shared_from_this(), context] { self->Execute(context); });
}

void JsonRpcParserPlugin::Execute(const std::shared_ptr<JsonRpcCallContext>& callContext) {
  std::optional<JsonRpcContext> read = JsonRpcCodec::ReadRequest(callContext->JsonString());
  if (!read) {
    // Only HTTP must answer what is no request; TCP and WebSocket peers may share the stream.
    if (callContext->JRPT() != JRPT::Http) return;
    bool parseError = JsonRpcCodec::ReadFailureOf(callContext->JsonString()) ==
                      JsonRpcCodec::JsonRpcReadFailure::ParseError;
    SendReply(*callContext,
              JsonRpcCodec::WriteError(
                  parseError ? JsonRpcErrors::kParseError : JsonRpcErrors::kInvalidRequest,
                  parseError ? JsonRpcErrors::kParseErrorText : JsonRpcErrors::kInvalidRequestText, nullptr));
    return;
  }
  auto request = std::make_shared<JsonRpcContext>(std::move(*read));
  request->NeedResponse = request->Id && !request->Id->is_null();
  callContext->SetJsonRpcContext(request);
  auto method = ActionMap().GetMethodInstance(request->Method);
  callContext->SetMethodInstance(method);
  InvokeResult result = ExecuteWebRpcCall(
      RpcStore(), method,
      [&](const MethodInstance& found) { return JsonRpcCodec::BindParameters(*request, found, callContext); },
      callContext);
  // The context holds the method and the request; the arguments and the server object are gone
  // with the call, so nothing points back at the context any more.
  SendReply(*callContext, request->NeedResponse ? JsonRpcCodec::WriteReply(result, *request) : std::nullopt);
}

void JsonRpcParserPlugin::SendReply(const JsonRpcCallContext& callContext,
                                    const std::optional<std::string>& reply) {
  try {
    if (auto http = callContext.HttpContext()) {
      auto response = http->Response();
      if (reply) {
        FromJson(SetStatus(*response), *reply);
      } else {
        SetStatus(*response, "204", "No Content");
      }
      response->Answer();
      return;
    }
    const auto& client = callContext.Client();
    if (!client || !reply) return;
    if (callContext.JRPT() == JRPT::Websocket) {
      SendWithWS(*client, std::string_view(*reply));
    } else {
      client->Send(std::span(reinterpret_cast<const uint8_t*>(reply->data()), reply->size()));
    }
  } catch (...) {
    // The connection has gone; the caller's wait ends by its own time-out.
  }
}

std::shared_ptr<JsonRpcParserPlugin> UseJsonRpc(IPluginsManager& pluginsManager) {
  return UseParserPlugin<JsonRpcParserPlugin>(pluginsManager);
}

}  // namespace Corvane
