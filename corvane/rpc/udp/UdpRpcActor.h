#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/udp/UdpCaller.h>
#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane {

class MethodInstance;
class UdpSessionBase;

/// The client-end engine that a UDP session keeps for one remote endpoint. Each message leaves as
/// one datagram to that endpoint through the session's adapter (which must join segments), and
/// is dropped while the session is gone or not running. It never handshakes, and of the engine's
/// own numbers it dispatches only ping (-2, -1002) and invoke (-200, -1200, -204); the others
/// are dropped unread, so that no datagram can rename it, open a channel or stall its receive
/// path. Numbers the engine does not handle pass on as usual.
///
/// Its Caller is a UdpCaller for the endpoint. The session holds the actor; the actor holds the
/// session weakly. Tick counts its uses against the session's idle sweeps.
class UdpRpcActor final : public RpcActor {
 public:
  using MethodLookup = std::function<std::shared_ptr<MethodInstance>(const std::string& invokeKey)>;

  static std::shared_ptr<UdpRpcActor> Create(std::weak_ptr<UdpSessionBase> session, IPEndPoint endPoint,
                                             MethodLookup getInvokeMethod);
  UdpRpcActor(Passkey, std::weak_ptr<UdpSessionBase> session, IPEndPoint endPoint);

  const IPEndPoint& EndPoint() const { return m_endPoint; }
  /// Uses minus sweeps since its creation; below 0 the session forgets the actor.
  int32_t Tick() const { return m_tick.load(std::memory_order_relaxed); }
  /// One use; saturates. The session calls it and Sweep under its own lock.
  void AddUse();
  /// One sweep; false when the actor is to be forgotten. An actor with a waiting request or a
  /// running call is left as it is.
  bool Sweep();

 private:
  IPEndPoint m_endPoint;
  std::shared_ptr<UdpCaller> m_caller;  // the actor holds its Caller only weakly
  std::atomic<int32_t> m_tick{0};
};

}  // namespace Corvane
