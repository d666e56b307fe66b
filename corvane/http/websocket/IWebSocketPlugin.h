#pragma once

#include <memory>

#include <corvane/core/Task.h>
#include <corvane/core/plugins/CorvaneEventArgs.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/http/helpers/HttpContext.h>
#include <corvane/http/websocket/WSDataFrame.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class ITcpClientBase;

/// One received frame. The frame shares its payload, so a handler (or an Async twin that goes on
/// later) may keep DataFrame after the dispatch.
struct WSDataFrameEventArgs : CorvaneEventArgs {
  explicit WSDataFrameEventArgs(std::shared_ptr<WSDataFrame> frame) : DataFrame(std::move(frame)) {}
  std::shared_ptr<WSDataFrame> DataFrame;
};

/// The WebSocket events, raised by the client (Part of WebSocketClientBase) and by the service
/// side (WebSocketServerPlugin) with the connection as sender.
class IWebSocketPlugin : public virtual IPlugin {
 public:
  /// The peer sent a close frame; Message is its text.
  virtual void OnClosing(ITcpClientBase& client, MsgEventArgs& e) = 0;
  virtual Task<void> OnClosingAsync(ITcpClientBase& client, MsgEventArgs& e) = 0;
  virtual void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) = 0;
  virtual Task<void> OnHandleWSDataFrameAsync(ITcpClientBase& client, WSDataFrameEventArgs& e) = 0;
  virtual void OnHandshaked(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnHandshakedAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  /// Before the switch; clearing IsPermitOperation on a service refuses it with 403.
  virtual void OnHandshaking(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnHandshakingAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
};

}  // namespace Corvane
