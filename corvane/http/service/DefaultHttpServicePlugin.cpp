/*
 * Serves as the fallback of an HTTP service by answering requests from inside the plugin events.
 * The GET, POST, PUT and DELETE handlers share one not-found answer, while the handler for other
 * methods first separates OPTIONS from the rest. Each handler fills the response of the event's
 * context, calls Answer, and only then passes the event to the base handler.
 */
#include <corvane/http/service/DefaultHttpServicePlugin.h>

#include <corvane/core/Exceptions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/sockets/interfaces/IService.h>

namespace Corvane {

namespace {

void AnswerNotFound(HttpContextEventArgs& e) {
  auto response = e.Context->Response();
  UrlNotFind(*response);
  response->Answer();
}

}  // namespace

void DefaultHttpServicePlugin::OnLoadingConfig(IPluginObject& sender, ConfigEventArgs& e) {
  // The cast checks the sender's runtime type, so a sender that is not an IService is refused
  // before the base sees its configuration.
  if (dynamic_cast<IService*>(&sender) == nullptr) throw CorvaneException("该插件仅可用于服务器。");
  HttpPluginBase<IHttpSocketClient>::OnLoadingConfig(sender, e);
}

void DefaultHttpServicePlugin::OnDelete(IHttpSocketClient& client, HttpContextEventArgs& e) {
  AnswerNotFound(e);
  // The qualified call reaches the empty typed handler of the base; unqualified, it would dispatch
  // back to this override and recurse.
  HttpPluginBase<IHttpSocketClient>::OnDelete(client, e);
}

void DefaultHttpServicePlugin::OnGet(IHttpSocketClient& client, HttpContextEventArgs& e) {
  AnswerNotFound(e);
  HttpPluginBase<IHttpSocketClient>::OnGet(client, e);
}

void DefaultHttpServicePlugin::OnPost(IHttpSocketClient& client, HttpContextEventArgs& e) {
  AnswerNotFound(e);
  HttpPluginBase<IHttpSocketClient>::OnPost(client, e);
}

void DefaultHttpServicePlugin::OnPut(IHttpSocketClient& client, HttpContextEventArgs& e) {
  AnswerNotFound(e);
  HttpPluginBase<IHttpSocketClient>::OnPut(client, e);
}

void DefaultHttpServicePlugin::OnReceivedOtherHttpRequest(IHttpSocketClient& client,
                                                          HttpContextEventArgs& e) {
  auto response = e.Context->Response();
  // Upper-casing makes the test ignore case, so "options" gets the CORS headers too, while HEAD
  // gets the not-found page.
  if (HttpText::ToUpper(e.Context->Request()->Method()) == "OPTIONS") {
    SetStatus(*response, "200", "Success");
    SetHeader(*response, "Access-Control-Allow-Origin", "*");
    SetHeader(*response, "Access-Control-Allow-Headers", "*");
    SetHeader(*response, "Allow", "OPTIONS, GET, POST");
    SetHeader(*response, "Access-Control-Allow-Methods", "POST, GET, OPTIONS");
  } else {
    UrlNotFind(*response);
  }
  response->Answer();
  HttpPluginBase<IHttpSocketClient>::OnReceivedOtherHttpRequest(client, e);
}

std::shared_ptr<DefaultHttpServicePlugin> UseDefaultHttpServicePlugin(IPluginsManager& pluginsManager) {
  auto plugin = std::make_shared<DefaultHttpServicePlugin>();
  pluginsManager.Add(plugin);
  return plugin;
}

}  // namespace Corvane
