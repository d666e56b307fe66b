#pragma once

#include <limits>
#include <memory>

#include <corvane/core/plugins/IPluginsManager.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/service/HttpSocketClient.h>

namespace Corvane {

/// Answers what no other plugin answered: 404 with the not-found page, and OPTIONS with a wildcard
/// CORS pre-flight. It runs last (the smallest Order) and never sets Handled; a response already
/// answered is not answered again. Refuses to be loaded into a client ("该插件仅可用于服务器。",
/// which the plugin manager logs).
class DefaultHttpServicePlugin : public HttpPluginBase<IHttpSocketClient> {
 public:
  DefaultHttpServicePlugin() { SetOrder(std::numeric_limits<int32_t>::min()); }

  void OnLoadingConfig(IPluginObject& sender, ConfigEventArgs& e) override;

  using HttpPluginBase<IHttpSocketClient>::OnDelete;
  using HttpPluginBase<IHttpSocketClient>::OnGet;
  using HttpPluginBase<IHttpSocketClient>::OnPost;
  using HttpPluginBase<IHttpSocketClient>::OnPut;
  using HttpPluginBase<IHttpSocketClient>::OnReceivedOtherHttpRequest;
  void OnDelete(IHttpSocketClient& client, HttpContextEventArgs& e) override;
  void OnGet(IHttpSocketClient& client, HttpContextEventArgs& e) override;
  void OnPost(IHttpSocketClient& client, HttpContextEventArgs& e) override;
  void OnPut(IHttpSocketClient& client, HttpContextEventArgs& e) override;
  void OnReceivedOtherHttpRequest(IHttpSocketClient& client, HttpContextEventArgs& e) override;
};

/// Adds a new DefaultHttpServicePlugin to the manager and returns it.
std::shared_ptr<DefaultHttpServicePlugin> UseDefaultHttpServicePlugin(IPluginsManager& pluginsManager);

}  // namespace Corvane
