#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <corvane/http/websocket/WSTextCollector.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/webrpc/common/WebRpcParser.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>

namespace Corvane {

class IPluginsManager;
class ByteBlock;

/// Makes the registry's methods that carry a JsonRpcAttribute (their own, or their server
/// type's) callable over JSON-RPC 2.0 on the TCP connections of a TCP service, or on the POSTs
/// to JsonRpcUrl and the WebSocket text messages of an HTTP service, it is added to.
///
///   auto plugin = UseJsonRpc(*config->PluginsManager());   // after ConfigureRpcStore
///   SetUsePlugin(*config, true);
///   UseWebSocket(*config->PluginsManager());               // text frames on "/ws" as well
///
/// A connection is marked TcpJsonRpc when it connects (unless NoSwitchProtocol); a marked
/// connection's messages that contain "jsonrpc" are taken as requests. With the pass-through
/// adapter the bytes of a connection are cut into whole JSON objects first, since TCP joins and
/// splits messages; an object longer than the adapter's MaxPackageSize is dropped. A WebSocket
/// text message is joined from its fragments (up to MaxPackageSize) and taken when it contains
/// "jsonrpc"; binary frames and other texts stay with the other plugins, and the reply is one
/// text frame.
///
/// Threads: the receive path only recognises a request and queues it; each request then runs
/// on the worker pool, so the calls of one connection may run at once and their replies leave in
/// any order (the id pairs them). Replies go out on the connection the request came by; a
/// request without an id, or with a null one, is executed but never answered, and a text that
/// is not a request is dropped. Over HTTP every POST it takes is answered: a reply with status
/// 200, 204 without a body where JSON-RPC sends none (a notification), and 200 with -32700
/// "Parse error" or -32600 "Invalid Request" (id null) for a body that is no request. Send
/// failures are ignored; the plugin never closes a connection.
/// The plugin, its store and the connection stay alive while a queued request runs.
class JsonRpcParserPlugin : public WebSocketPluginBase<>,
                            public WebRpcParser,
                            public std::enable_shared_from_this<JsonRpcParserPlugin> {
  struct Passkey {};

 public:
  /// A plugin over `rpcStore` (none: every request is answered "函数未找到"), added to the store
  /// as "JsonRpcParserPlugin", which announces every server it holds. A second JSON-RPC plugin
  /// in one store fails with the store's duplicate-key error.
  static std::shared_ptr<JsonRpcParserPlugin> Create(const std::shared_ptr<Corvane::RpcStore>& rpcStore);
  explicit JsonRpcParserPlugin(Passkey) : WebRpcParser(RpcAttributeType::Of<JsonRpcAttribute>()) {}

  /// "/jsonrpc" by default; "/" takes every POST (used by the HTTP transport).
  std::string JsonRpcUrl() const;
  /// Null or empty stores "/". Returns the plugin.
  JsonRpcParserPlugin& SetJsonRpcUrl(const std::string& jsonRpcUrl);
  bool AutoSwitch() const { return m_autoSwitch.load(); }
  /// Stops marking new TCP connections. Returns the plugin.
  JsonRpcParserPlugin& NoSwitchProtocol();

  void OnConnecting(ITcpClientBase& client, OperationEventArgs& e) override;
  void OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) override;
  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) override;
  void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) override;
  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) override;

  /// Leaves the store and ends the plugin.
  void Dispose() override;

  /// Runs one request on this thread (what each queued work item does) and sends its reply.
  void Execute(const std::shared_ptr<JsonRpcCallContext>& callContext);

 private:
  void Take(ITcpClientBase& client, JRPT jrpt, std::string text,
            std::shared_ptr<HttpContext> httpContext = nullptr);
  /// Sends `reply`; none answers an HTTP exchange with 204 and sends nothing otherwise.
  static void SendReply(const JsonRpcCallContext& callContext, const std::optional<std::string>& reply);

  mutable std::mutex m_mutex;
  std::string m_jsonRpcUrl = "/jsonrpc";
  std::atomic<bool> m_autoSwitch{true};
  WSTextCollector m_texts;
};

/// Adds a JsonRpcParserPlugin over the store that the manager's container holds at this moment
/// (call it after ConfigureRpcStore; before, no method is found) and returns it.
std::shared_ptr<JsonRpcParserPlugin> UseJsonRpc(IPluginsManager& pluginsManager);

}  // namespace Corvane
