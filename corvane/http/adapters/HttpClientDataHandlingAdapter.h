#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include <corvane/http/adapters/HttpParserAdapter.h>

namespace Corvane {

/// Cuts HttpResponses out of what a client connection receives. It knows the method of each
/// request sent (ExpectResponse), so answers to HEAD and the 2xx to CONNECT carry no body; 1xx
/// other than 101, 204 and 304 carry none either, and a 1xx other than 101 is skipped. A body with
/// neither framing header is read until the close when the response is HTTP/1.0 or says
/// "connection: close", and is empty otherwise.
class HttpClientDataHandlingAdapter : public detail::HttpParserAdapter {
 public:
  /// Called before each request goes out, with its method; safe from any thread.
  void ExpectResponse(std::string_view method);

 protected:
  std::shared_ptr<HttpBase> NewMessage() override;
  detail::HttpFraming Frame(HttpBase& message) override;
  void OnMalformed(ITcpClientBase& client, const std::shared_ptr<detail::HttpExchange>& exchange) override;

 private:
  std::mutex m_mutex;
  std::deque<std::string> m_methods;
};

}  // namespace Corvane
