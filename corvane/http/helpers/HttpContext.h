#pragma once

#include <memory>
#include <mutex>

#include <corvane/core/plugins/CorvaneEventArgs.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>

namespace Corvane {

/// One server-side exchange: the request and its response, which is made on first use, bound to
/// the request's connection. Shared by std::shared_ptr, since handlers may answer after the
/// dispatch has returned. Safe to use from any thread.
class HttpContext {
 public:
  /// ArgumentNullException ("request") without a request.
  explicit HttpContext(std::shared_ptr<HttpRequest> request);
  /// ArgumentNullException ("request" or "response") for a missing argument.
  HttpContext(std::shared_ptr<HttpRequest> request, std::shared_ptr<HttpResponse> response);

  const std::shared_ptr<HttpRequest>& Request() const { return m_request; }
  /// Made on first read as a writable response on the request's connection; the same object after.
  std::shared_ptr<HttpResponse> Response();

 private:
  std::shared_ptr<HttpRequest> m_request;
  std::mutex m_mutex;
  std::shared_ptr<HttpResponse> m_response;
};

/// The data of the HTTP plugin events. Handled stops the chain; a plugin that answers later (on
/// the pool) sets Handled in its plain handler and keeps the context.
struct HttpContextEventArgs : CorvaneEventArgs {
  explicit HttpContextEventArgs(std::shared_ptr<HttpContext> context) : Context(std::move(context)) {}
  std::shared_ptr<HttpContext> Context;
};

}  // namespace Corvane
