#pragma once

#include <type_traits>

#include <corvane/http/service/IHttpPlugin.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

namespace Corvane {

namespace detail {

/// The typed HTTP handlers, empty by default. With ITcpClientBase they are the interface's own.
template <class TClient>
class HttpPluginHandlers : public virtual IHttpPlugin {
 public:
  // These overrides exist only in the instantiation for the interface's own sender type; in every
  // other one they are new virtual functions, so they cannot be marked override.
  // NOLINTBEGIN(modernize-use-override)
  virtual void OnDelete(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnDeleteAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) {
    return CompletedTask();
  }
  virtual void OnGet(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnGetAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) { return CompletedTask(); }
  virtual void OnPost(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnPostAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) { return CompletedTask(); }
  virtual void OnPut(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnPutAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) { return CompletedTask(); }
  virtual void OnReceivedOtherHttpRequest(TClient& /*client*/, HttpContextEventArgs& /*e*/) {}
  virtual Task<void> OnReceivedOtherHttpRequestAsync(TClient& /*client*/, HttpContextEventArgs& /*e*/) {
    return CompletedTask();
  }
  // NOLINTEND(modernize-use-override)
};

/// Casts each interface handler's client to TClient (InvalidCastException otherwise, which the
/// plugin manager logs) and calls the typed handler.
template <class TClient>
class HttpPluginForwarders : public HttpPluginHandlers<TClient> {
  using Handlers = HttpPluginHandlers<TClient>;
  static TClient& As(ITcpClientBase& client) { return PluginSenderAs<TClient>(client); }

 public:
  using Handlers::OnDelete;
  using Handlers::OnDeleteAsync;
  using Handlers::OnGet;
  using Handlers::OnGetAsync;
  using Handlers::OnPost;
  using Handlers::OnPostAsync;
  using Handlers::OnPut;
  using Handlers::OnPutAsync;
  using Handlers::OnReceivedOtherHttpRequest;
  using Handlers::OnReceivedOtherHttpRequestAsync;

  void OnDelete(ITcpClientBase& client, HttpContextEventArgs& e) final { OnDelete(As(client), e); }
  Task<void> OnDeleteAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnDeleteAsync(As(client), e);
  }
  void OnGet(ITcpClientBase& client, HttpContextEventArgs& e) final { OnGet(As(client), e); }
  Task<void> OnGetAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnGetAsync(As(client), e);
  }
  void OnPost(ITcpClientBase& client, HttpContextEventArgs& e) final { OnPost(As(client), e); }
  Task<void> OnPostAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnPostAsync(As(client), e);
  }
  void OnPut(ITcpClientBase& client, HttpContextEventArgs& e) final { OnPut(As(client), e); }
  Task<void> OnPutAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnPutAsync(As(client), e);
  }
  void OnReceivedOtherHttpRequest(ITcpClientBase& client, HttpContextEventArgs& e) final {
    OnReceivedOtherHttpRequest(As(client), e);
  }
  Task<void> OnReceivedOtherHttpRequestAsync(ITcpClientBase& client, HttpContextEventArgs& e) final {
    return OnReceivedOtherHttpRequestAsync(As(client), e);
  }
};

}  // namespace detail

/// Base of HTTP plugins: override the typed handlers of the methods you serve, and call the base
/// (or leave Handled false) for requests you do not answer. A plugin of this kind also receives
/// every TCP plugin event. One plugin object serves all connections at once: keep per-request
/// state in the HttpContext. The Async twins run on the dispatching thread right after their
/// handler; work that goes on later keeps the shared context, not the event data.
template <class TClient = ITcpClientBase>
class HttpPluginBase
    : public TcpPluginBase<TClient>,
      public std::conditional_t<std::is_same_v<TClient, ITcpClientBase>, detail::HttpPluginHandlers<TClient>,
                                detail::HttpPluginForwarders<TClient>> {};

}  // namespace Corvane
