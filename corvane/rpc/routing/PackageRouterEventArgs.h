#pragma once

#include <utility>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// A record that asks the service to relay it to another client ("OnRouting"). Relaying is
/// refused unless a handler sets IsPermitOperation; with a refusal, Message goes back to the
/// requester. The record holds its router header; the body of a request that is checked has not
/// been read yet. Both belong to the receive path: read them during the call.
class PackageRouterEventArgs : public MsgEventArgs {
 public:
  PackageRouterEventArgs(Corvane::RouteType routerType, RouterPackage& package)
      : m_routerType(std::move(routerType)), m_package(&package) {}

  const Corvane::RouteType& RouterType() const { return m_routerType; }
  RouterPackage& Package() const { return *m_package; }

 private:
  Corvane::RouteType m_routerType;
  RouterPackage* m_package;
};

}  // namespace Corvane
