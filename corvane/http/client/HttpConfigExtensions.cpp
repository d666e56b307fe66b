#include <corvane/http/client/HttpConfigExtensions.h>

namespace Corvane {

HttpProxy::HttpProxy(IPHost host, std::string userName, std::string passWord) : m_host(std::move(host)) {
  m_credential.emplace(std::move(userName), std::move(passWord),
                       m_host.IP() + ":" + std::to_string(m_host.Port()));
}

const DependencyProperty<std::shared_ptr<const HttpProxy>>& HttpConfigExtensions::HttpProxyProperty() {
  static const auto& key =
      DependencyProperty<std::shared_ptr<const HttpProxy>>::Register<HttpConfigExtensions>("HttpProxy",
                                                                                           nullptr);
  return key;
}

CorvaneConfig& SetHttpProxy(CorvaneConfig& config, HttpProxy value) {
  config.SetValue(HttpConfigExtensions::HttpProxyProperty(),
                  std::shared_ptr<const HttpProxy>(std::make_shared<HttpProxy>(std::move(value))));
  return config;
}

}  // namespace Corvane
