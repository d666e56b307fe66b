#pragma once

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/http/helpers/HttpContext.h>

namespace Corvane {

class ITcpClientBase;

/// The HTTP events of a service, one per request, chosen by method: GET, POST, PUT and DELETE
/// have their own; every other method (HEAD and OPTIONS too) is OnReceivedOtherHttpRequest. The
/// client is the connection that received the request.
class IHttpPlugin : public virtual IPlugin {
 public:
  virtual void OnDelete(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnDeleteAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual void OnGet(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnGetAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnPostAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual void OnPut(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnPutAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual void OnReceivedOtherHttpRequest(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
  virtual Task<void> OnReceivedOtherHttpRequestAsync(ITcpClientBase& client, HttpContextEventArgs& e) = 0;
};

}  // namespace Corvane
