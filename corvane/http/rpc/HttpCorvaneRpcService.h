#pragma once

#include <memory>
#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/rpc/HttpCorvaneRpcClient.h>
#include <corvane/http/rpc/HttpCorvaneRpcSocketClient.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcService.h>

namespace Corvane {

/// One port for HTTP and CorvaneRpc: every connection begins as HTTP and is served by the HTTP
/// plugins of the configuration (add UseDefaultHttpServicePlugin for 404 and OPTIONS), until it
/// asks for the "CORVANERPC" upgrade; from then on it is a CorvaneRpc connection of a
/// TcpCorvaneRpcService, with the same admission, methods, routing and operations by ID.
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetListenIPHosts(*config, {IPHost(8080)});
///   SetVerifyToken(*config, token);
///   ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
///   auto service = BuildWithHttpCorvaneRpcService(config);
template <class TClient = HttpCorvaneRpcSocketClient>
class HttpCorvaneRpcServiceOf : public TcpCorvaneRpcServiceOf<TClient>, public virtual IHttpService {
 public:
  std::string ClassName() const override { return "HttpCorvaneRpcService"; }
};

class HttpCorvaneRpcService : public HttpCorvaneRpcServiceOf<HttpCorvaneRpcSocketClient> {};

/// A TClient set up with `config`, connected, upgraded and admitted (5 s).
template <class TClient = HttpCorvaneRpcClient>
std::shared_ptr<TClient> BuildWithHttpCorvaneRpcClient(const std::shared_ptr<CorvaneConfig>& config) {
  return BuildWithTcpCorvaneRpcClient<TClient>(config);
}

/// A TService set up with `config` and started.
template <class TService = HttpCorvaneRpcService>
std::shared_ptr<TService> BuildWithHttpCorvaneRpcService(const std::shared_ptr<CorvaneConfig>& config) {
  return BuildWithTcpCorvaneRpcService<TService>(config);
}

}  // namespace Corvane
