#pragma once

#include <memory>
#include <optional>
#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/http/client/NetworkCredential.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/config/IPHost.h>

namespace Corvane {

class HttpClient;
class HttpService;

/// An HTTP proxy: its address and, for a proxy that asks, the credential.
class HttpProxy {
 public:
  explicit HttpProxy(IPHost host) : m_host(std::move(host)) {}
  /// The credential's domain is "ip:port" of the proxy.
  HttpProxy(IPHost host, std::string userName, std::string passWord);

  const IPHost& Host() const { return m_host; }
  const std::optional<NetworkCredential>& Credential() const { return m_credential; }

 private:
  IPHost m_host;
  std::optional<NetworkCredential> m_credential;
};

/// The HTTP configuration keys.
class HttpConfigExtensions {
 public:
  /// None: clients connect directly.
  static const DependencyProperty<std::shared_ptr<const HttpProxy>>& HttpProxyProperty();
};

CorvaneConfig& SetHttpProxy(CorvaneConfig& config, HttpProxy value);

/// Resolves the client from the configuration's container, sets it up and connects it (5000 ms).
template <class TClient = HttpClient>
std::shared_ptr<TClient> BuildWithHttpClient(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpClient<TClient>(std::move(config));
}

/// Resolves the service from the configuration's container, sets it up and starts it.
template <class TService = HttpService>
std::shared_ptr<TService> BuildWithHttpService(std::shared_ptr<CorvaneConfig> config) {
  return BuildWithTcpService<TService>(std::move(config));
}

}  // namespace Corvane
