#include <corvane/sockets/tcp/NetworkMonitor.h>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/internal/TcpListener.h>

namespace Corvane {

NetworkMonitor::NetworkMonitor(Corvane::IPHost ipHost, std::shared_ptr<detail::TcpListener> socket)
    : m_ipHost(std::move(ipHost)), m_socket(std::move(socket)) {
  if (!m_socket) throw ArgumentNullException("socket");
  m_endPoint = m_socket->LocalEndPoint();
}

}  // namespace Corvane
