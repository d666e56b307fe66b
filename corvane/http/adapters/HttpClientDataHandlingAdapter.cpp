#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>

#include <corvane/http/adapters/HttpFramingRules.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

void HttpClientDataHandlingAdapter::ExpectResponse(std::string_view method) {
  std::lock_guard lock(m_mutex);
  m_methods.push_back(HttpText::ToUpper(method));
}

std::shared_ptr<HttpBase> HttpClientDataHandlingAdapter::NewMessage() {
  return std::make_shared<HttpResponse>(Client(), false);
}

detail::HttpFraming HttpClientDataHandlingAdapter::Frame(HttpBase& message) {
  auto& response = static_cast<HttpResponse&>(message);
  const std::string& status = response.StatusCode();
  if (status.starts_with('1') && status != "101") return detail::HttpFraming::Skip;
  std::string method;
  {
    std::lock_guard lock(m_mutex);
    if (!m_methods.empty()) {
      method = std::move(m_methods.front());
      m_methods.pop_front();
    }
  }
  if (method == "HEAD" || status.starts_with('1') || status == "204" || status == "304" ||
      (method == "CONNECT" && status.starts_with('2'))) {
    return detail::HttpFraming::Empty;
  }
  if (const auto coding = response.GetHeader(HttpHeaders::TransferEncoding)) {
    return detail::LastTransferCoding(*coding) == "chunked" ? detail::HttpFraming::Chunked
                                                            : detail::HttpFraming::UntilClose;
  }
  if (response.GetHeader(HttpHeaders::ContentLength)) {
    return response.ContentLength() > 0 ? detail::HttpFraming::Length : detail::HttpFraming::Empty;
  }
  if (response.ProtocolVersion() == "1.0" || response.CloseConnection())
    return detail::HttpFraming::UntilClose;
  return detail::HttpFraming::Empty;
}

void HttpClientDataHandlingAdapter::OnMalformed(ITcpClientBase& /*client*/,
                                                const std::shared_ptr<detail::HttpExchange>& /*exchange*/) {}

}  // namespace Corvane
