#pragma once

#include <corvane/http/adapters/HttpParserAdapter.h>

namespace Corvane {

/// Cuts HttpRequests out of what a server connection receives; chunked request bodies are decoded.
/// A request with both "content-length" and "transfer-encoding", or whose last transfer coding is
/// not "chunked", is malformed: it is answered 400 (when no response has begun) and the connection
/// closes, so no body byte can be read as a request.
class HttpServerDataHandlingAdapter : public detail::HttpParserAdapter {
 protected:
  std::shared_ptr<HttpBase> NewMessage() override;
  detail::HttpFraming Frame(HttpBase& message) override;
  void OnMalformed(ITcpClientBase& client, const std::shared_ptr<detail::HttpExchange>& exchange) override;
};

}  // namespace Corvane
