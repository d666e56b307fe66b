/*
 * Makes a client option that differs from the defaults only in its target host, returned as
 * read-only base.
 */
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tls/SslOption.h>

namespace Corvane {

std::shared_ptr<const SslOption> NewClientSslOption(std::string targetHost) {
  auto option = std::make_shared<ClientSslOption>();
  option->TargetHost = std::move(targetHost);
  return option;
}

}  // namespace Corvane
