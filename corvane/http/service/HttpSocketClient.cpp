/*
 * Turns the data received on a server-side connection into HTTP plugin events. The adapter
 * installed in OnInitialized does the parsing, HandleReceivedData picks out the HttpRequest
 * objects, and RaiseHttpRequest wraps each one in a new context and raises the event that fits its
 * method.
 */
#include <corvane/http/service/HttpSocketClient.h>

#include <corvane/http/adapters/HttpServerDataHandlingAdapter.h>
#include <corvane/http/helpers/HttpContext.h>
#include <corvane/http/service/IHttpPlugin.h>

namespace Corvane {

HttpSocketClient::HttpSocketClient() {
  SetProtocol(Corvane::Protocol::Http());
}

void HttpSocketClient::OnInitialized() {
  SetDataHandlingAdapter(std::make_shared<HttpServerDataHandlingAdapter>());
}

void HttpSocketClient::HandleReceivedData(ByteBlock* /*byteBlock*/, IRequestInfo* requestInfo) {
  auto* request = dynamic_cast<HttpRequest*>(requestInfo);
  // A null requestInfo and one of another type both give null here and are dropped without an
  // event.
  if (request == nullptr) return;
  // Sharing ownership lets the context keep the request after this call returns.
  OnReceivedHttpRequest(std::static_pointer_cast<HttpRequest>(request->shared_from_this()));
}

void HttpSocketClient::OnReceivedHttpRequest(const std::shared_ptr<HttpRequest>& request) {
  detail::RaiseHttpRequest(*this, request);
}

namespace detail {

void RaiseHttpRequest(ITcpClientBase& client, const std::shared_ptr<HttpRequest>& request) {
  auto manager = client.PluginsManager();
  // Without a plugin manager the request ends here, with no event and no answer from this
  // function.
  if (!manager) return;
  HttpContextEventArgs e(std::make_shared<HttpContext>(request));
  const std::string& method = request->Method();
  // These comparisons are case-sensitive: a method stored as "get" would go to
  // OnReceivedOtherHttpRequest.
  if (method == "GET") {
    manager->Raise(&IHttpPlugin::OnGet, &IHttpPlugin::OnGetAsync, client, e);
  } else if (method == "POST") {
    manager->Raise(&IHttpPlugin::OnPost, &IHttpPlugin::OnPostAsync, client, e);
  } else if (method == "PUT") {
    manager->Raise(&IHttpPlugin::OnPut, &IHttpPlugin::OnPutAsync, client, e);
  } else if (method == "DELETE") {
    manager->Raise(&IHttpPlugin::OnDelete, &IHttpPlugin::OnDeleteAsync, client, e);
  } else {
    manager->Raise(&IHttpPlugin::OnReceivedOtherHttpRequest, &IHttpPlugin::OnReceivedOtherHttpRequestAsync,
                   client, e);
  }
}

}  // namespace detail

}  // namespace Corvane
