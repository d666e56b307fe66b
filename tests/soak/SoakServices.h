#pragma once
// The services a soak run strains, all on 127.0.0.1 ports of the system's choosing: CorvaneRpc
// over TCP with a small toolbox, relaying between its clients and taking and serving files in its
// root; and HTTP answering a POST to "/echo" with its body, with WebSocket at "/ws" echoing each
// data frame.
//
// Ownership: Services owns both and disposes them in Dispose (or its destructor).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcService.h>

namespace Corvane::Soak {

inline constexpr const char* kToken = "soak-token";

/// The methods the RPC clients call, under "soaktools.<name>".
struct SoakTools : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::string Echo(std::string text) { return text; }

  static void Describe(TypeBuilder<SoakTools>& type) {
    type.Name("SoakTools");
    type.Method("Add", &SoakTools::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
    type.Method("Echo", &SoakTools::Echo, {"text"}).With(CorvaneRpcAttribute{});
  }
};

/// Relays between its clients and takes part in every file transfer inside its root.
class SoakRpcService : public TcpCorvaneRpcServiceOf<TcpCorvaneRpcSocketClient> {
 protected:
  void OnRouting(TcpCorvaneRpcSocketClient& client, PackageRouterEventArgs& e) override;
  void OnFileTransfering(TcpCorvaneRpcSocketClient& client, FileOperationEventArgs& e) override;
};

class Services {
 public:
  /// Starts both services; the RPC one keeps its files in `rpcRoot`.
  explicit Services(const std::filesystem::path& rpcRoot);
  ~Services() { Dispose(); }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  int RpcPort() const { return m_rpcPort; }
  int HttpPort() const { return m_httpPort; }
  const std::shared_ptr<SoakRpcService>& Rpc() const { return m_rpc; }
  void Dispose();

 private:
  std::shared_ptr<SoakRpcService> m_rpc;
  std::shared_ptr<HttpService> m_http;
  int m_rpcPort = 0;
  int m_httpPort = 0;
};

}  // namespace Corvane::Soak
