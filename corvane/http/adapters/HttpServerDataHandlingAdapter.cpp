#include <corvane/http/adapters/HttpServerDataHandlingAdapter.h>

#include <corvane/core/Exceptions.h>
#include <corvane/http/adapters/HttpFramingRules.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

namespace {

constexpr const char* kBothFramings = "请求同时含有content-length与transfer-encoding。";
constexpr const char* kNotChunked = "请求的最后一个传输编码不是chunked。";
constexpr std::string_view kBadRequest =
    "HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\nconnection: close\r\n\r\n";

}  // namespace

std::shared_ptr<HttpBase> HttpServerDataHandlingAdapter::NewMessage() {
  auto request = std::make_shared<HttpRequest>(Client(), true);
  request->SetExchange(std::make_shared<detail::HttpExchange>());
  return request;
}

detail::HttpFraming HttpServerDataHandlingAdapter::Frame(HttpBase& message) {
  auto& request = static_cast<HttpRequest&>(message);
  auto& exchange = *request.Exchange();
  exchange.Method = request.Method();
  exchange.CloseAfter = !request.KeepAlive();
  const auto coding = request.GetHeader(HttpHeaders::TransferEncoding);
  const bool hasLength = request.GetHeader(HttpHeaders::ContentLength).has_value();
  if (coding) {
    if (hasLength) throw FormatException(kBothFramings);
    if (detail::LastTransferCoding(*coding) != "chunked") throw FormatException(kNotChunked);
    return detail::HttpFraming::Chunked;
  }
  return request.ContentLength() > 0 ? detail::HttpFraming::Length : detail::HttpFraming::Empty;
}

void HttpServerDataHandlingAdapter::OnMalformed(ITcpClientBase& client,
                                                const std::shared_ptr<detail::HttpExchange>& exchange) {
  if (exchange && exchange->ResponseBegun.load()) return;
  if (exchange) exchange->ResponseBegun.store(true);
  client.DefaultSend({reinterpret_cast<const uint8_t*>(kBadRequest.data()), kBadRequest.size()});
}

}  // namespace Corvane
