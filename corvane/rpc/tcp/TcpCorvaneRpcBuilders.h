#pragma once
// One-call set-up of the CorvaneRpc TCP ends:
//
//   auto config = std::make_shared<CorvaneConfig>();
//   SetRemoteIPHost(*config, "127.0.0.1:9100");
//   SetVerifyToken(*config, token);
//   auto client = BuildWithTcpCorvaneRpcClient(config);   // set up, connected and admitted
//
// The component is the one registered for its class in the configuration's container, else a new
// one. A failure of Setup, Connect or Start reaches the caller, and the half-built component goes
// with the last handle to it.

#include <chrono>
#include <memory>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcService.h>
#include <corvane/rpc/transport/NewComponent.h>

namespace Corvane {

namespace detail {

/// How long a built client's connect and handshake may take; exactly this value connects blocking.
inline constexpr std::chrono::milliseconds kBuildConnectTimeout{5000};

}  // namespace detail

/// A TClient (a CorvaneRpc TCP client) set up with `config`, connected and admitted.
template <class TClient = TcpCorvaneRpcClient>
std::shared_ptr<TClient> BuildWithTcpCorvaneRpcClient(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("config");
  auto client = detail::NewComponent<TClient>(*config);
  client->Setup(config);
  client->Connect(detail::kBuildConnectTimeout);
  return client;
}

/// A TService (a CorvaneRpc TCP service) set up with `config` and started.
template <class TService = TcpCorvaneRpcService>
std::shared_ptr<TService> BuildWithTcpCorvaneRpcService(const std::shared_ptr<CorvaneConfig>& config) {
  return detail::NewStartedComponent<TService>(config);
}

}  // namespace Corvane
