#include "SoakServices.h"

#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace Corvane::Soak {

namespace {

/// Answers a POST to "/echo" with the body it carried.
class EchoPagePlugin : public HttpPluginBase<ITcpClientBase> {
 public:
  using HttpPluginBase<ITcpClientBase>::OnPost;
  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) override {
    const auto& request = e.Context->Request();
    if (!UrlEquals(*request, "/echo")) return HttpPluginBase<ITcpClientBase>::OnPost(client, e);
    e.Handled = true;
    std::vector<uint8_t> body;
    // A body lost with its connection gets no answer: there is nobody left to hear it.
    if (!request->TryGetContent(body)) return;
    auto response = e.Context->Response();
    SetStatus(*response).SetContentType("application/octet-stream");
    response->SetContent(std::move(body));
    response->Answer();
  }
};

/// Sends each whole text or binary frame back as it came; the soak's clients never fragment.
class FrameEchoPlugin : public WebSocketPluginBase<ITcpClientBase> {
 public:
  using WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame;
  void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) override {
    const auto& frame = *e.DataFrame;
    if (frame.Opcode != WSDataType::Text && frame.Opcode != WSDataType::Binary)
      return WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame(client, e);
    e.Handled = true;
    WSDataFrame reply;
    AppendBinary(reply, frame.Payload());
    reply.Opcode = frame.Opcode;
    try {
      SendWithWS(client, reply);
    } catch (const std::exception&) {
      // The reader went away or stalled past the send's limit; its connection is ending anyway.
    }
  }
};

std::shared_ptr<SoakRpcService> StartRpc(const std::filesystem::path& root) {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  SetVerifyToken(*config, kToken);
  SetRootPath(*config, root.string());
  ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<SoakTools>(store); });
  return BuildWithTcpCorvaneRpcService<SoakRpcService>(config);
}

std::shared_ptr<HttpService> StartHttp() {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  config->UsePlugin();  // WebSocket frames reach the plugins only with this
  auto plugins = config->PluginsManager();
  plugins->Add(std::make_shared<EchoPagePlugin>());
  UseWebSocket(*plugins)->UseAutoPong();
  plugins->Add(std::make_shared<FrameEchoPlugin>());
  UseDefaultHttpServicePlugin(*plugins);
  return BuildWithHttpService(config);
}

}  // namespace

void SoakRpcService::OnRouting(TcpCorvaneRpcSocketClient& /*client*/, PackageRouterEventArgs& e) {
  e.IsPermitOperation = true;
}

void SoakRpcService::OnFileTransfering(TcpCorvaneRpcSocketClient& /*client*/, FileOperationEventArgs& e) {
  e.IsPermitOperation = true;
}

Services::Services(const std::filesystem::path& rpcRoot) : m_rpc(StartRpc(rpcRoot)), m_http(StartHttp()) {
  m_rpcPort = m_rpc->Monitors().front().EndPoint().Port;
  m_httpPort = m_http->Monitors().front().EndPoint().Port;
}

void Services::Dispose() {
  if (m_http) m_http->Dispose();
  if (m_rpc) m_rpc->Dispose();
}

}  // namespace Corvane::Soak
