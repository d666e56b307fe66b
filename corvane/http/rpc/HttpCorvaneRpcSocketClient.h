#pragma once

#include <memory>

#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/service/HttpSocketClient.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcSocketClient.h>

namespace Corvane {

/// A connection accepted by HttpCorvaneRpcService. It begins as HTTP: ordinary requests go to the
/// HTTP plugins of the configuration, like those of HttpSocketClient; a "CORVANERPC" request (any
/// letter case) is answered "200" and switches the connection to CorvaneRpc framing on the receive
/// path, after which it is a TcpCorvaneRpcSocketClient in every respect.
///
/// There is no verify timer: a connection that never handshakes stays as an idle HTTP one would,
/// and a refused handshake may be retried. Its actor takes the client's wished ID only once the
/// handshake is admitted, and the service's operations by ID see only handshaked connections.
class HttpCorvaneRpcSocketClient : public TcpCorvaneRpcSocketClient, public virtual IHttpSocketClient {
 public:
  static constexpr const char* kUpgradeMethod = "CORVANERPC";

 protected:
  void OnConnecting(OperationEventArgs& e) override;
  void OnConnectedCore() override;
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;

 private:
  void AnswerUpgrade(HttpRequest& request);
};

}  // namespace Corvane
