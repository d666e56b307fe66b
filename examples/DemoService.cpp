// A service to try the clients against: CorvaneRpc over TCP on 127.0.0.1, offering a Calculator,
// relaying calls between its clients, keeping a remote cache for them, and taking and serving
// every file a client asks for inside the --root folder; and the same Calculator over UDP on the
// same port number, open to anyone who can send it a datagram. With --http-port it also serves
// the Calculator over HTTP: JSON-RPC posts to "/jsonrpc", XML-RPC posts to "/xmlrpc" (both under
// the keys "calculator.add" and so on) and Web API GET routes ("/calculator/add?a=1&b=2"). With
// --proxy-port it shares the Calculator's proxy source ("/proxy?proxy=all"). The HTTP port also
// serves the files of ROOT/www under "/", answers a POST to "/echo" with its body, echoes the text
// and binary messages of a WebSocket at "/ws" (answering pings), and takes the "CORVANERPC"
// upgrade, after which the connection is a CorvaneRpc one with the same token and Calculator.
//
//   CORVANE_TOKEN=secret demo-service --port 9100 --root /srv/files --http-port 9101
//
// The handshake token comes from CORVANE_TOKEN; without one the service does not start. It prints
// "ready" once it listens on both and ends with status 0 on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/static/HttpStaticPagePlugin.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/http/websocket/WebSocketServerPlugin.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/cache/RemoteCachePlugin.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/udp/UdpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/jsonrpc/JsonRpcParserPlugin.h>
#include <corvane/webrpc/proxy/ProxySharing.h>
#include <corvane/webrpc/webapi/WebApiAttribute.h>
#include <corvane/webrpc/webapi/WebApiParserPlugin.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>
#include <corvane/webrpc/xmlrpc/XmlRpcParserPlugin.h>

using namespace Corvane;

namespace {

struct Calculator : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::string Echo(std::string text) { return text; }
  void Fail(const std::string& message) { throw std::runtime_error(message); }
  int32_t Sleep(int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  }

  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"})
        .With(CorvaneRpcAttribute{})
        .With(JsonRpcAttribute{})
        .With(XmlRpcAttribute{})
        .With(WebApiAttribute{HttpMethodType::GET});
    type.Method("Echo", &Calculator::Echo, {"text"})
        .With(CorvaneRpcAttribute{})
        .With(JsonRpcAttribute{})
        .With(XmlRpcAttribute{})
        .With(WebApiAttribute{HttpMethodType::GET});
    type.Method("Fail", &Calculator::Fail, {"message"})
        .With(CorvaneRpcAttribute{})
        .With(JsonRpcAttribute{})
        .With(XmlRpcAttribute{})
        .With(WebApiAttribute{HttpMethodType::GET});
    type.Method("Sleep", &Calculator::Sleep, {"ms"})
        .With(CorvaneRpcAttribute{})
        .With(JsonRpcAttribute{})
        .With(XmlRpcAttribute{})
        .With(WebApiAttribute{HttpMethodType::GET});
  }
};

/// Lets every client reach every other one, and permits every file transfer (a client's paths
/// stay inside the root).
class RelayingService : public TcpCorvaneRpcServiceOf<TcpCorvaneRpcSocketClient> {
 protected:
  void OnRouting(TcpCorvaneRpcSocketClient& /*client*/, PackageRouterEventArgs& e) override {
    e.IsPermitOperation = true;
  }
  void OnFileTransfering(TcpCorvaneRpcSocketClient& /*client*/, FileOperationEventArgs& e) override {
    e.IsPermitOperation = true;
  }
};

/// Answers a POST to "/echo" with the body it carried.
class EchoPagePlugin : public HttpPluginBase<ITcpClientBase> {
 public:
  using HttpPluginBase<ITcpClientBase>::OnPost;
  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) override {
    const auto& request = e.Context->Request();
    if (!UrlEquals(*request, "/echo")) return HttpPluginBase<ITcpClientBase>::OnPost(client, e);
    e.Handled = true;
    std::vector<uint8_t> body;
    auto response = e.Context->Response();
    if (!request->TryGetContent(body)) {
      FromText(SetStatus(*response, "400", "Bad Request"), "the body did not arrive").Answer();
      return;
    }
    SetStatus(*response).SetContentType("application/octet-stream");
    response->SetContent(std::move(body));
    response->Answer();
  }
};

/// Sends every whole text or binary message back to its sender, joined from its fragments (up to
/// kMaxMessage bytes; longer messages are dropped). It runs after the other WebSocket plugins, so
/// one that takes some messages (such as JSON-RPC texts) sets Handled and this one never sees them.
class WebSocketEchoPlugin : public WebSocketPluginBase<ITcpClientBase> {
 public:
  static constexpr size_t kMaxMessage = 1 << 20;

  WebSocketEchoPlugin() { SetOrder(std::numeric_limits<int32_t>::min() + 1); }

  using WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame;
  void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) override {
    const auto& frame = *e.DataFrame;
    if (frame.Opcode != WSDataType::Text && frame.Opcode != WSDataType::Binary &&
        frame.Opcode != WSDataType::Cont)
      return WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame(client, e);
    e.Handled = true;
    auto message = Collect(client, frame);
    if (!message) return;
    WSDataFrame reply;
    AppendBinary(reply, message->Bytes);
    reply.Opcode = message->Type;
    try {
      SendWithWS(client, reply);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "demo-service: websocket echo failed: %s\n", error.what());
    }
  }

  using WebSocketPluginBase<ITcpClientBase>::OnDisconnected;
  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) override {
    {
      std::lock_guard lock(m_mutex);
      m_pending.erase(&client);
    }
    WebSocketPluginBase<ITcpClientBase>::OnDisconnected(client, e);
  }

 private:
  struct Message {
    WSDataType Type = WSDataType::Binary;
    std::vector<uint8_t> Bytes;
    bool Overflowed = false;
  };

  // The whole message once `frame` ends one; none before, for a stray continuation, or when the
  // message outgrew the limit.
  std::optional<Message> Collect(ITcpClientBase& client, const WSDataFrame& frame) {
    const auto payload = frame.Payload();
    std::lock_guard lock(m_mutex);
    auto found = m_pending.find(&client);
    if (frame.Opcode != WSDataType::Cont) {
      found = m_pending.insert_or_assign(&client, Message{frame.Opcode, {}, false}).first;
    } else if (found == m_pending.end()) {
      return std::nullopt;
    }
    auto& pending = found->second;
    pending.Overflowed = pending.Overflowed || pending.Bytes.size() + payload.size() > kMaxMessage;
    if (!pending.Overflowed) pending.Bytes.insert(pending.Bytes.end(), payload.begin(), payload.end());
    if (!frame.FIN) return std::nullopt;
    auto whole = std::move(pending);
    m_pending.erase(found);
    if (whole.Overflowed) return std::nullopt;
    return whole;
  }

  std::mutex m_mutex;
  std::map<const ITcpClientBase*, Message> m_pending;  // messages still arriving, by connection
};

struct Options {
  int Port = -1;
  std::string Root;
  int HttpPort = -1;
  int ProxyPort = -1;
};

bool ParsePort(const char* text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      if (!ParsePort(argv[i + 1], options.Port)) return std::nullopt;
    } else if (std::strcmp(argv[i], "--http-port") == 0) {
      if (!ParsePort(argv[i + 1], options.HttpPort)) return std::nullopt;
    } else if (std::strcmp(argv[i], "--proxy-port") == 0) {
      if (!ParsePort(argv[i + 1], options.ProxyPort)) return std::nullopt;
    } else if (std::strcmp(argv[i], "--root") == 0) {
      options.Root = argv[i + 1];
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || options.Port < 0) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: demo-service --port N [--root DIR] [--http-port N] [--proxy-port N]\n");
    return EXIT_FAILURE;
  }
  const char* token = std::getenv("CORVANE_TOKEN");
  if (token == nullptr || *token == '\0') {
    std::fprintf(stderr, "demo-service: set CORVANE_TOKEN to the handshake token\n");
    return EXIT_FAILURE;
  }

  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", options->Port)});
  SetVerifyToken(*config, token);
  SetRootPath(*config, options->Root);
  ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
  config->UsePlugin();
  UseRemoteCache(*config->PluginsManager());

  // Signals are taken by a waiting thread rather than a handler, so stopping runs as plain code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::shared_ptr<RelayingService> service;
  std::shared_ptr<UdpCorvaneRpc> datagrams;
  std::shared_ptr<HttpCorvaneRpcService> web;
  auto store = config->GetValue(RpcConfigExtensions::RpcStoreProperty());
  try {
    service = BuildWithTcpCorvaneRpcService<RelayingService>(config);
    // The UDP side takes the port number the TCP listener got, and shares its registry.
    auto udpConfig = std::make_shared<CorvaneConfig>();
    SetBindIPHost(*udpConfig, IPHost("127.0.0.1", service->Monitors().front().EndPoint().Port));
    ConfigureRpcStore(*udpConfig, {}, config->GetValue(RpcConfigExtensions::RpcStoreProperty()));
    datagrams = BuildWithUdpCorvaneRpc(udpConfig);
    if (options->HttpPort >= 0) {
      // The web side shares the TCP service's token and registry, so an upgraded connection calls
      // the same Calculator. Plugins are added before the service starts, the default plugin last,
      // for every request none of the others takes.
      auto webConfig = std::make_shared<CorvaneConfig>();
      SetListenIPHosts(*webConfig, {IPHost("127.0.0.1", options->HttpPort)});
      SetVerifyToken(*webConfig, token);
      ConfigureRpcStore(*webConfig, {}, store);
      webConfig->UsePlugin();  // WebSocket frames reach the plugins only with this
      auto plugins = webConfig->PluginsManager();
      if (!options->Root.empty()) {
        auto pages = std::make_shared<HttpStaticPagePlugin>();
        const auto www = (std::filesystem::path(options->Root) / "www").string();
        if (!pages->AddFolder(www))
          std::fprintf(stderr, "demo-service: cannot read every file of %s\n", www.c_str());
        plugins->Add(pages);
      }
      plugins->Add(std::make_shared<EchoPagePlugin>());
      UseWebSocket(*plugins)->UseAutoPong();
      plugins->Add(std::make_shared<WebSocketEchoPlugin>());
      plugins->Add(JsonRpcParserPlugin::Create(store));
      plugins->Add(XmlRpcParserPlugin::Create(store));
      plugins->Add(WebApiParserPlugin::Create(store));
      UseDefaultHttpServicePlugin(*plugins);
      web = BuildWithHttpCorvaneRpcService(webConfig);
      std::fprintf(stderr, "demo-service: http on %s\n",
                   web->Monitors().front().EndPoint().ToString().c_str());
    }
    if (options->ProxyPort >= 0) ShareProxy(*store, IPHost("127.0.0.1", options->ProxyPort));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "demo-service: cannot listen: %s\n", error.what());
    if (web) web->Dispose();
    if (datagrams) datagrams->Dispose();
    if (service) service->Dispose();
    return EXIT_FAILURE;
  }
  std::fprintf(stderr, "demo-service: listening on %s\n",
               service->Monitors().front().EndPoint().ToString().c_str());
  std::printf("ready\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  StopShareProxy(*store);
  if (web) web->Dispose();
  datagrams->Dispose();
  service->Dispose();
  return EXIT_SUCCESS;
}
