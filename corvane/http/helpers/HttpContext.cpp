#include <corvane/http/helpers/HttpContext.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

HttpContext::HttpContext(std::shared_ptr<HttpRequest> request) : m_request(std::move(request)) {
  if (!m_request) throw ArgumentNullException("request");
}

HttpContext::HttpContext(std::shared_ptr<HttpRequest> request, std::shared_ptr<HttpResponse> response)
    : m_request(std::move(request)), m_response(std::move(response)) {
  if (!m_request) throw ArgumentNullException("request");
  if (!m_response) throw ArgumentNullException("response");
  if (!m_response->Exchange()) m_response->SetExchange(m_request->Exchange());
}

std::shared_ptr<HttpResponse> HttpContext::Response() {
  std::lock_guard lock(m_mutex);
  if (!m_response) {
    m_response = std::make_shared<HttpResponse>(m_request->Client(), true);
    m_response->SetExchange(m_request->Exchange());
  }
  return m_response;
}

}  // namespace Corvane
