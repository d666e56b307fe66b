#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/webrpc/common/RpcClientGate.h>
#include <corvane/webrpc/common/TcpClientForwarder.h>
#include <corvane/webrpc/jsonrpc/JsonRpcConfigExtensions.h>

namespace Corvane {

/// The interface of JSON-RPC clients: the RPC calls, and the TCP client they travel on.
class IJsonRpcClient : public virtual ITcpClient, public virtual IRpcClient {
 public:
  virtual Corvane::JRPT JRPT() const = 0;
  /// The inner client that carries the requests; null before Setup.
  virtual std::shared_ptr<ITcpClient> Client() const = 0;
};

/// Calls the methods of a JSON-RPC 2.0 service by invoke key:
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetRemoteIPHost(*config, IPHost("127.0.0.1:7789"));
///   auto client = BuildWithJsonRpcClient(config);
///   int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// A shell around an inner client of the configured transport ("JRPT"), which holds the
/// connection and every socket setting; the shell adds the calls and matches replies by id. Each
/// call takes the next sign of the client (1, 2, ...), sent as its id (a text) when it waits for
/// the result and as null otherwise: OnlySend and WaitSend return at once, a typed call then
/// giving T{}. A reply is an object with a `result` or an `error` member whose id is the sign,
/// as a text or a number; anything else received is left to the inner client. On TCP with the
/// pass-through adapter the received bytes are cut into whole JSON objects first; over WebSocket
/// (a remote address such as "ws://host:port/ws") each request is one text frame, and a reply is
/// a text message, joined from its fragments up to MaxPackageSize; binary frames are no replies.
///
/// Failures: no reply in time is TimeoutException "等待结果超时"; an error reply is RpcException
/// with its message; a cancelled wait is OperationCanceledException; a send failure or an
/// argument the JSON writer cannot write passes on unchanged. Every exit unregisters the call.
/// Over HTTP the requests are POSTs to the path of the remote address (a URL), sent without
/// waiting for earlier responses; the response status is not examined, and a 204 (the answer to
/// a notification) is no reply. Over WebSocket pings are not answered: servers that drop silent
/// clients need a plugin of the configuration that answers them.
///
/// Every other member of ITcpClient, and the configuration values (GetValue, SetValue, HasValue,
/// RemoveValue), are the inner client's (TcpClientForwarder), so they fail with
/// InvalidOperationException before Setup. Replacing OnHandleReceivedData's functions after
/// Connect takes the reply handler away, and replies are no longer matched.
///
/// Threads: calls may run on several threads at once. Ownership: the inner client's receive hook
/// reaches the shell's state weakly. Dispose ends every wait and leaves the inner client open;
/// dropping the last owner of the shell closes the inner client when nobody else holds it.
class JsonRpcClient : public DisposableObject,
                      public RpcClientGate,
                      public TcpClientForwarder,
                      public IJsonRpcClient,
                      public std::enable_shared_from_this<JsonRpcClient> {
 public:
  JsonRpcClient();
  ~JsonRpcClient() override;

  /// Reads "JRPT" and, the first time, makes the inner client; then sets it up with `config`.
  JsonRpcClient& Setup(std::shared_ptr<CorvaneConfig> config) override;
  /// Setup with a new configuration whose remote address is `ipHost` (over TCP).
  JsonRpcClient& Setup(std::string_view ipHost) override;
  /// Installs the reply handler on the inner client (again at every call) and connects it.
  /// InvalidOperationException before Setup.
  JsonRpcClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;
  /// Closes the inner client; it may connect again. Nothing before Setup.
  void Close() override;
  using TcpClientForwarder::Close;
  /// False before Setup.
  bool Online() const override;

  Corvane::JRPT JRPT() const override;
  std::shared_ptr<ITcpClient> Client() const override;

  RpcCallResult InvokeBoxed(const RpcCall& call) override;
  Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) override;
  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  void Dispose(bool disposing) override;
  std::shared_ptr<ITcpClient> ForwardTarget() const override { return Client(); }
  const char* NoInnerText() const override;

 private:
  struct Core;

  std::shared_ptr<Core> m_core;
  mutable std::mutex m_mutex;
  std::shared_ptr<ITcpClient> m_client;
  Corvane::JRPT m_jrpt = Corvane::JRPT::Tcp;
  EventToken m_hook;
};

/// A TClient (a JsonRpcClient type) from the configuration's container, set up with `config` and
/// connected (5000 ms).
template <class TClient = JsonRpcClient>
std::shared_ptr<TClient> BuildWithJsonRpcClient(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpClient<TClient>(std::move(config));
}

}  // namespace Corvane
