#pragma once

#include <memory>

#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/config/IPHost.h>

namespace Corvane {

namespace detail {
class TcpListener;
}

/// One listening endpoint of a TCP service: the configured address and the socket bound to it.
/// A value; copies share the socket, which the service closes at Stop or Dispose.
class NetworkMonitor {
 public:
  /// ArgumentNullException ("socket") without a socket.
  NetworkMonitor(Corvane::IPHost ipHost, std::shared_ptr<detail::TcpListener> socket);

  const Corvane::IPHost& IPHost() const { return m_ipHost; }
  /// The address the socket is bound to, with the port the system chose when 0 was asked for.
  const IPEndPoint& EndPoint() const { return m_endPoint; }
  const std::shared_ptr<detail::TcpListener>& Socket() const { return m_socket; }

 private:
  Corvane::IPHost m_ipHost;
  std::shared_ptr<detail::TcpListener> m_socket;
  IPEndPoint m_endPoint;
};

}  // namespace Corvane
