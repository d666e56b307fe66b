#pragma once

#include <memory>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/transport/NewComponent.h>
#include <corvane/rpc/udp/UdpCorvaneRpc.h>

namespace Corvane {

/// A TSession (a UdpCorvaneRpc) set up with `config` and started: the one registered for its
/// class in the configuration's container, else a new one. A failure of Setup or Start reaches
/// the caller, and the half-built session goes with the last handle to it.
template <class TSession = UdpCorvaneRpc>
std::shared_ptr<TSession> BuildWithUdpCorvaneRpc(const std::shared_ptr<CorvaneConfig>& config) {
  return detail::NewStartedComponent<TSession>(config);
}

}  // namespace Corvane
