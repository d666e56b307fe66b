#pragma once

#include <memory>
#include <utility>

#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane {

class UdpSessionBase;

/// Who called a method over CorvaneRpc over UDP: the session that received the call and the
/// remote endpoint it came from. A method reaches it through its call context's Caller.
class UdpCaller final : public ICaller {
 public:
  UdpCaller(std::weak_ptr<UdpSessionBase> service, IPEndPoint callerEndPoint)
      : m_service(std::move(service)), m_callerEndPoint(std::move(callerEndPoint)) {}

  /// Null once the session is gone.
  std::shared_ptr<UdpSessionBase> Service() const { return m_service.lock(); }
  const IPEndPoint& CallerEndPoint() const { return m_callerEndPoint; }

 private:
  std::weak_ptr<UdpSessionBase> m_service;
  IPEndPoint m_callerEndPoint;
};

}  // namespace Corvane
