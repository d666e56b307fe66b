// A service to try the clients against: CorvaneRpc over TCP on 127.0.0.1, offering a Calculator,
// relaying calls between its clients, keeping a remote cache for them, and taking and serving
// every file a client asks for inside the --root folder; and the same Calculator over UDP on the
// same port number, open to anyone who can send it a datagram. With --http-port it also serves
// the Calculator over HTTP: JSON-RPC posts to "/jsonrpc", XML-RPC posts to "/xmlrpc" (both under
// the keys "calculator.add" and so on) and Web API GET routes ("/calculator/add?a=1&b=2"). With
// --proxy-port it shares the Calculator's proxy source ("/proxy?proxy=all").
//
//   CORVANE_TOKEN=secret demo-service --port 9100 --root /srv/files --http-port 9101
//
// The handshake token comes from CORVANE_TOKEN; without one the service does not start. It prints
// "ready" once it listens on both and ends with status 0 on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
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
  void Fail(std::string message) { throw std::runtime_error(message); }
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
  std::shared_ptr<HttpService> web;
  auto store = config->GetValue(RpcConfigExtensions::RpcStoreProperty());
  try {
    service = BuildWithTcpCorvaneRpcService<RelayingService>(config);
    // The UDP side takes the port number the TCP listener got, and shares its registry.
    auto udpConfig = std::make_shared<CorvaneConfig>();
    SetBindIPHost(*udpConfig, IPHost("127.0.0.1", service->Monitors().front().EndPoint().Port));
    ConfigureRpcStore(*udpConfig, {}, config->GetValue(RpcConfigExtensions::RpcStoreProperty()));
    datagrams = BuildWithUdpCorvaneRpc(udpConfig);
    if (options->HttpPort >= 0) {
      // The web dialects join the TCP service's registry; the plugins are added before the service
      // starts, and the default plugin last, for every request none of them takes.
      auto webConfig = std::make_shared<CorvaneConfig>();
      SetListenIPHosts(*webConfig, {IPHost("127.0.0.1", options->HttpPort)});
      auto plugins = webConfig->PluginsManager();
      plugins->Add(JsonRpcParserPlugin::Create(store));
      plugins->Add(XmlRpcParserPlugin::Create(store));
      plugins->Add(WebApiParserPlugin::Create(store));
      UseDefaultHttpServicePlugin(*plugins);
      web = BuildWithHttpService(webConfig);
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
