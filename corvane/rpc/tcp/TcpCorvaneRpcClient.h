#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <corvane/rpc/tcp/ITcpRpcClientBase.h>
#include <corvane/rpc/tcp/TcpRpcConnection.h>
#include <corvane/rpc/transport/CorvaneRpcParser.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

namespace Corvane {

template <class TClient>
class ClientActorCallbacks;
class FileOperationEventArgs;
class FileTransferStatusEventArgs;
class ICorvaneRpcPlugin;
class PackageRouterEventArgs;
class StreamOperationEventArgs;
class StreamStatusEventArgs;
class VerifyOptionEventArgs;

/// The connecting end of CorvaneRpc over TCP: a TCP client whose one actor runs the protocol.
///
///   auto client = std::make_shared<TcpCorvaneRpcClient>();
///   auto config = std::make_shared<CorvaneConfig>();
///   SetVerifyToken(SetRemoteIPHost(*config, "127.0.0.1:9100"), token);
///   client->Setup(config);
///   client->Connect(std::chrono::milliseconds(3000));
///   int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// Setup joins the configuration's method registry (the "RpcStore" key, else a new store) under
/// the class name, so the peer may call the methods registered there. Every connect frames the
/// connection with a 4-byte little-endian length, whatever adapter the configuration names.
/// Connect joins the TCP connect and the handshake; a refused or timed-out handshake leaves the
/// TCP connection open, and the next Connect repeats only the handshake. A disconnect from either
/// side closes the actor first (waiting calls throw NotConnectedException), then raises
/// Disconnected.
///
/// Ownership: create it with std::make_shared; the actor and the receive path reach it weakly.
/// Threads: as TcpClientBase. "OnHandshaked" runs on the thread that calls Connect,
/// "OnReceivedProtocolData" and "OnRouting" on the receive path (their handlers must not wait for
/// a reply on this connection), the file and stream events on the worker pool.
class TcpCorvaneRpcClient : public TcpRpcConnection<TcpClientBase>,
                            public CorvaneRpcParser,
                            public virtual ITcpCorvaneRpcClient {
 public:
  using TcpClientBase::Close;
  using TcpRpcConnection::Send;
  using TcpRpcConnection::SendAsync;

  TcpCorvaneRpcClient();

  /// The class name, under which the client joins its registry.
  virtual std::string ClassName() const { return "TcpCorvaneRpcClient"; }
  /// The ID the service gave in the handshake; none before.
  std::optional<std::string> ID() const;

  /// Already handshaked: returns at once. Else the TCP connect when offline (a timeout of exactly
  /// 5000 ms connects blocking), then the handshake with the configuration's "VerifyToken",
  /// "DefaultId" and "Metadata", bounded by `timeout`. Throws TimeoutException "连接超时" when no
  /// answer comes, TokenVerifyException with the service's reason ("Token不受理") when refused;
  /// a cancelled wait returns quietly, so read IsHandshaked afterwards.
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;

  void Dispose() override { TcpRpcConnection::Dispose(); }

 protected:
  /// The handshake succeeded; on the thread that called Connect. What it throws reaches Connect.
  virtual void OnHandshaked(VerifyOptionEventArgs& /*e*/) {}
  /// A message under a number the engine does not handle; the block holds the whole body
  /// (protocol number first) and is recycled afterwards.
  virtual void OnReceived(int16_t /*protocol*/, ByteBlock& /*byteBlock*/) {}
  /// A routing question; a client end never relays, so it is not asked today.
  virtual void OnRouting(PackageRouterEventArgs& /*e*/) {}
  /// The service asks this end to take a file or to serve one; set IsPermitOperation to allow it.
  virtual void OnFileTransfering(FileOperationEventArgs& /*e*/) {}
  /// A transfer this end served has ended.
  virtual void OnFileTransfered(FileTransferStatusEventArgs& /*e*/) {}
  /// The service offers a stream; accepted unless IsPermitOperation is cleared, it needs a Bucket.
  virtual void OnStreamTransfering(StreamOperationEventArgs& /*e*/) {}
  /// A stream of the service that this end accepted or refused has ended.
  virtual void OnStreamTransfered(StreamStatusEventArgs& /*e*/) {}

  void LoadConfig(const std::shared_ptr<CorvaneConfig>& config) override;
  void OnConnectingCore(ConnectingEventArgs& e) override;
  void Dispose(bool disposing) override;

 private:
  friend class ClientActorCallbacks<TcpCorvaneRpcClient>;
  void WireActor();
};

}  // namespace Corvane
