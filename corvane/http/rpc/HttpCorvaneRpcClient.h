#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>

namespace Corvane {

class HttpResponse;

/// A CorvaneRpc client whose connection begins as HTTP/1.1: Connect reaches the service as the
/// HTTP client does (through the CONNECT tunnel of "HttpProxy" when one is configured, TLS after
/// it), sends one "CORVANERPC" request (no host, no URL, so it reads "CORVANERPC / HTTP/1.1")
/// and, when the service answers "200", switches the same connection to CorvaneRpc framing and
/// handshakes. From then on it is a
/// TcpCorvaneRpcClient in every respect: the same RPC operations, events and registry.
///
/// The switch happens on the receive path as the answer arrives, so bytes that follow it are read
/// as frames. The upgrade waits 10 s whatever the Connect timeout. A refused upgrade (an exception
/// with the answer's status message) leaves the connection in HTTP, and the next Connect asks
/// again; once upgraded, a refused or timed-out handshake is repeated alone. Connect fails
/// whenever the actor is not handshaked when it ends (NotConnectedException for a cut wait).
/// A close from either side or a Dispose during the upgrade ends Connect at once with
/// NotConnectedException.
/// The upgrade is no ordinary request: ordinary web servers and proxies refuse it.
///
/// Ownership and threads: as TcpCorvaneRpcClient, except that Connect calls take turns on a lock
/// of their own and hold SyncRoot only for the TCP connect and the handshake, so that the break
/// can run while the upgrade waits for its answer.
class HttpCorvaneRpcClient : public TcpCorvaneRpcClient, public virtual IHttpClientBase {
 public:
  static constexpr std::chrono::milliseconds kUpgradeTimeout{10000};
  static constexpr const char* kUpgradeMethod = "CORVANERPC";

  std::string ClassName() const override { return "HttpCorvaneRpcClient"; }
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;

 protected:
  void OnConnectingCore(ConnectingEventArgs& e) override;
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
  void OnBreaking(DisconnectEventArgs& e) override;

 private:
  /// The TCP connect, directly or through the proxy.
  void ConnectTcp(std::chrono::milliseconds timeout);
  /// Close, and the connection has ended when it returns, even when the peer's close was under way
  /// (Close then leaves the break to the receive loop, which the next connect could overtake).
  void CloseAtOnce(const std::string& message);
  void Upgrade();
  /// The base's handshake on the connection that was upgraded; NotConnectedException once it
  /// has ended.
  void HandshakeUpgraded(std::chrono::milliseconds timeout);
  /// Sends `request` while the connection speaks HTTP and waits up to `timeout` for its answer,
  /// whose body is read first unless the answer switches the connection to CorvaneRpc.
  std::shared_ptr<HttpResponse> Await(HttpRequest& request, std::chrono::milliseconds timeout);

  std::recursive_mutex m_connectMutex;  // one Connect at a time; a handler of it may connect again
  std::mutex m_answerMutex;
  std::condition_variable m_answerChanged;
  std::shared_ptr<HttpResponse> m_answer;  // under m_answerMutex
  std::string m_awaited;                   // the method waiting for its answer, under m_answerMutex
  bool m_broken = false;                   // under m_answerMutex
};

}  // namespace Corvane
