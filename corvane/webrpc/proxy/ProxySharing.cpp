#include <corvane/webrpc/proxy/ProxySharing.h>

#include <cctype>
#include <memory>
#include <utility>

#include <corvane/buffers/values/AsciiCase.h>
#include <corvane/core/DisposableObject.h>
#include <corvane/core/Exceptions.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/webrpc/proxy/CodeGenerator.h>

namespace Corvane {

namespace {

// A namespace is pasted into served source, so only plain dotted identifiers pass.
bool IsNamespace(std::string_view text) {
  if (text.empty()) return false;
  bool start = true;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '.') {
      if (start) return false;
      start = true;
    } else if (std::isalpha(u) || c == '_' || (!start && std::isdigit(u))) {
      start = false;
    } else {
      return false;
    }
  }
  return !start;
}

std::vector<const RpcAttributeType*> AttributeTypesOf(const std::string& selection) {
  auto all = CodeGenerator::AttributeTypes();
  if (EqualsIgnoreAsciiCase(selection, "all")) return all;
  std::vector<const RpcAttributeType*> chosen;
  size_t begin = 0;
  while (begin <= selection.size()) {
    size_t end = selection.find(',', begin);
    if (end == std::string::npos) end = selection.size();
    std::string piece = selection.substr(begin, end - begin);
    for (const RpcAttributeType* type : all)
      if (type->Key() == piece) chosen.push_back(type);
    begin = end + 1;
  }
  return chosen;
}

void Answer(HttpResponse& response, const std::string& status, const std::string& message,
            const std::string& text) {
  FromText(SetStatus(response, status, message), text);
  response.Answer();
}

/// Serves the proxy text of one store, by its ProxyUrl and OnRequestProxy; the store is held
/// weakly, since it holds the service.
class InternalPlugin : public HttpPluginBase<> {
 public:
  explicit InternalPlugin(std::weak_ptr<RpcStore> store) : m_store(std::move(store)) {}

  void OnGet(ITcpClientBase& /*client*/, HttpContextEventArgs& e) override {
    auto& request = *e.Context->Request();
    auto store = m_store.lock();
    if (!store || !UrlEquals(request, store->ProxyUrl())) return;
    e.Handled = true;
    auto response = e.Context->Response();
    if (auto allow = store->OnRequestProxy(); allow && !allow(request)) {
      Answer(*response, "403", "Forbidden", "拒绝响应内容");
      return;
    }
    auto& query = request.Query();
    std::optional<std::string> selection = query.Get("proxy");
    std::string nameSpace = query.Get("namespace").value_or("");
    if (nameSpace.empty()) nameSpace = CodeGenerator::kDefaultNamespace;
    if (!selection || !IsNamespace(nameSpace)) {
      Answer(*response, "400", "Bad Request", !selection ? "缺少proxy参数。" : "namespace参数无效。");
      return;
    }
    std::string text;
    try {
      text = CodeGenerator::ConvertToCode(nameSpace, GetProxyInfo(*store, AttributeTypesOf(*selection)));
    } catch (const std::exception& failure) {
      Answer(*response, "500", "Internal Server Error", failure.what());
      return;
    }
    SetStatus(*response);
    SetContent(*response, text);
    SetContentTypeFromFileName(*response, nameSpace + CodeGenerator::kFileExtension);
    response->Answer();
  }

 private:
  std::weak_ptr<RpcStore> m_store;
};

/// The store's ProxyService: the running service, disposed with it.
class ProxyShare : public DisposableObject {
 public:
  explicit ProxyShare(std::shared_ptr<HttpService> service) : m_service(std::move(service)) {}
  const std::shared_ptr<HttpService>& Service() const { return m_service; }

 protected:
  void Dispose(bool disposing) override {
    if (disposing) SafeDispose(m_service);
    DisposableObject::Dispose(disposing);
  }

 private:
  std::shared_ptr<HttpService> m_service;
};

}  // namespace

void ShareProxy(RpcStore& store, const IPHost& ipHost) {
  if (store.DisposedValue()) throw ObjectDisposedException("RpcStore");
  if (store.ProxyService()) return;
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {ipHost});
  config->PluginsManager()->Add(std::make_shared<InternalPlugin>(store.weak_from_this()));
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  std::shared_ptr<HttpService> service = BuildWithHttpService(config);
  store.SetProxyService(std::make_shared<ProxyShare>(std::move(service)));
}

void StopShareProxy(RpcStore& store) {
  auto service = store.ProxyService();
  store.SetProxyService(nullptr);
  SafeDispose(service);
}

std::shared_ptr<HttpService> ProxyShareService(const RpcStore& store) {
  auto share = std::dynamic_pointer_cast<ProxyShare>(store.ProxyService());
  return share ? share->Service() : nullptr;
}

std::string Get(const std::string& url, std::chrono::milliseconds timeout) {
  IPHost remote(url);
  const auto& uri = remote.Uri();
  if (!uri || !(EqualsIgnoreAsciiCase(uri->Scheme, "http") || EqualsIgnoreAsciiCase(uri->Scheme, "https")))
    throw ArgumentException("只支持http和https地址。", "url");
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, remote);
  auto client = BuildWithHttpClient(config);
  HttpRequest request;
  InitHeaders(AsGet(request)).SetUrl(remote.GetUrlPath().value_or("/"));
  SetHost(request, remote.Host());
  std::shared_ptr<HttpResponse> response = client->RequestContent(request, false, timeout);
  std::string body = response ? GetBody(*response) : std::string();
  std::string status = response ? response->StatusCode() : std::string();
  client->Dispose();
  if (status.size() != 3 || status[0] != '2') throw RpcException("获取代理代码失败，状态：" + status);
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
  return body;
}

std::string GetProxyInfo(const std::string& url) {
  std::string text = Get(url);
  if (text.empty()) throw CorvaneException("未知错误");
  return text;
}

}  // namespace Corvane
