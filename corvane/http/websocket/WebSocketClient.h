#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/helpers/HttpContext.h>
#include <corvane/http/websocket/IWebSocketPlugin.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace Corvane {

/// A failed WebSocket handshake, with the request sent and the response received.
class WebSocketConnectException : public CorvaneException {
 public:
  WebSocketConnectException(const std::string& message, std::shared_ptr<HttpContext> context)
      : CorvaneException(message), m_context(std::move(context)) {}
  const std::shared_ptr<HttpContext>& Context() const { return m_context; }

 private:
  std::shared_ptr<HttpContext> m_context;
};

/// The client side of WebSocket: connects over TCP (through the HTTP proxy when one is set), sends
/// the upgrade for the path and query of the configured URL, and on a "101" with the right accept
/// value switches the connection to the frame reader, on the receive path itself, so no byte that
/// follows the answer is read as HTTP. Every frame then goes to the virtual OnHandleWSDataFrame,
/// which raises "OnHandleWSDataFrame" for the WebSocket plugins when the configuration enables
/// plugins. Frames are not joined and control frames are not answered: handlers do that (a
/// server that pings drops a client that never answers). Send with the operations of
/// WSClientExtensions.h.
///
/// Threads: Connect runs under the client's connect lock, re-entrant, so "OnHandshaked" may send.
/// Frames arrive on the receive path, one at a time.
class WebSocketClientBase : public HttpClientBase {
 public:
  using HandshakeEvent = Event<void(WebSocketClientBase& client, HttpContextEventArgs& e)>;
  static constexpr std::chrono::milliseconds kDefaultHandshakeTimeout{5000};

  void Dispose() override { TcpConnectionBase::Dispose(); }
  HandshakeEvent& Handshaking() { return m_handshaking; }
  HandshakeEvent& Handshaked() { return m_handshaked; }

  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultHandshakeTimeout) override;
  /// Connects and handshakes; returns at once when already handshaked. TimeoutException when no
  /// answer comes within `timeout`; OperationCanceledException when `token` stops the wait;
  /// WebSocketConnectException for a refused upgrade (the TCP connection stays) or a wrong accept
  /// value (the connection is closed first).
  virtual ITcpClient& Connect(std::stop_token token,
                              std::chrono::milliseconds timeout = kDefaultHandshakeTimeout);
  Task<void> ConnectAsync(std::stop_token token,
                          std::chrono::milliseconds timeout = kDefaultHandshakeTimeout);

 protected:
  virtual void OnHandshaking(HttpContextEventArgs& e);
  virtual void OnHandshaked(HttpContextEventArgs& e);
  virtual void OnHandleWSDataFrame(WSDataFrameEventArgs& e);
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
  void OnBreaking(DisconnectEventArgs& e) override;

 private:
  /// On the receive path: a "101" that answers our key gets the frame reader at once.
  void TakeUpgrade(HttpResponse& response);

  std::recursive_mutex m_connectMutex;
  std::mutex m_keyMutex;
  std::string m_expectedAccept;  // of the handshake under way, under m_keyMutex
  HandshakeEvent m_handshaking;
  HandshakeEvent m_handshaked;
};

/// The ready-made WebSocket client, with a Received event that sees every frame before the
/// plugins.
class WebSocketClient : public WebSocketClientBase {
 public:
  using ReceivedEvent = Event<void(WebSocketClient& client, WSDataFrame& frame)>;
  ReceivedEvent& Received() { return m_received; }

 protected:
  void OnHandleWSDataFrame(WSDataFrameEventArgs& e) override;

 private:
  ReceivedEvent m_received;
};

/// Resolves a TClient from the configuration's container, sets it up with `config`, connects and
/// handshakes (5 s). Failures of the connect reach the caller.
template <class TClient = WebSocketClient>
std::shared_ptr<TClient> BuildWithWebSocketClient(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpClient<TClient>(std::move(config));
}

}  // namespace Corvane
