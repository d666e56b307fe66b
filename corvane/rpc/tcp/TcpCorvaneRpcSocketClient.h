#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <corvane/rpc/tcp/ITcpRpcClientBase.h>
#include <corvane/rpc/tcp/TcpRpcConnection.h>
#include <corvane/sockets/tcp/SocketClient.h>

namespace Corvane {

/// A connection accepted by a CorvaneRpc TCP service (TcpCorvaneRpcServiceOf). The service gives
/// it an actor made by its group while it connects; the connection frames itself for CorvaneRpc,
/// gives the actor its ID once registered, and closes itself with "验证超时" when the actor has
/// not been admitted VerifyTimeout after that. A connection that a plugin kept from getting an
/// actor drops every frame until then.
///
/// Its RPC operations address the client on the other end; see TcpRpcConnection and RpcActor.
/// Ownership and threads: as SocketClient.
class TcpCorvaneRpcSocketClient : public TcpRpcConnection<SocketClient>,
                                  public virtual ITcpCorvaneRpcSocketClient {
 public:
  using SocketClient::Close;
  using TcpRpcConnection::Send;
  using TcpRpcConnection::SendAsync;

  static constexpr const char* kVerifyTimeoutText = "验证超时";

  /// The configuration's "VerifyTimeout".
  std::chrono::milliseconds VerifyTimeout() const;
  /// The configuration's "VerifyToken".
  std::string VerifyToken() const;

  /// Keeps `actor` and routes its output, its close and the renames its peer asks for through
  /// this connection. The service calls it while the connection is being set up.
  void SetRpcActor(std::shared_ptr<Corvane::RpcActor> actor);

  /// Renames the connection with the client's consent: the new ID is reserved first (CorvaneException
  /// "ID重复" when taken, before anything is sent), then the client is asked (RpcActor::ResetID); when
  /// it does not agree, the old ID comes back and the actor's failure passes on.
  void ResetID(const std::string& newId) override;
  void ResetID(const std::string& newId, std::chrono::milliseconds timeout) override;

 protected:
  void OnConnecting(OperationEventArgs& e) override;
  void OnConnectedCore() override;

 private:
  void StartVerifyTimer();
};

}  // namespace Corvane
