#pragma once

#include <memory>

#include <corvane/http/messages/HttpRequest.h>
#include <corvane/sockets/tcp/SocketClient.h>

namespace Corvane {

/// Marker of the server-side HTTP connections.
class IHttpSocketClient : public virtual ITcpClientBase {};

/// An accepted HTTP connection: parses requests with HttpServerDataHandlingAdapter (installed in
/// a set-up step that no plugin can skip) and raises one HTTP plugin event per request on the
/// configuration's plugin manager, whether or not the configuration enables plugins for the TCP
/// events. Requests of one connection are dispatched one at a time, in order.
class HttpSocketClient : public SocketClient, public virtual IHttpSocketClient {
 public:
  HttpSocketClient();

 protected:
  /// Raises the plugin event of the request's method; subclasses may take requests first.
  virtual void OnReceivedHttpRequest(const std::shared_ptr<HttpRequest>& request);

  void OnInitialized() override;
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
};

namespace detail {
/// Raises the HTTP plugin event of the request's method on the connection's plugin manager, with
/// the connection as sender; for every server-side connection that parses HTTP.
void RaiseHttpRequest(ITcpClientBase& client, const std::shared_ptr<HttpRequest>& request);
}  // namespace detail

}  // namespace Corvane
