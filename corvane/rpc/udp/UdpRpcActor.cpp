#include <corvane/rpc/udp/UdpRpcActor.h>

#include <array>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/udp/UdpSession.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

// What CorvaneRpc offers over UDP of the engine's own numbers.
std::vector<int16_t> DatagramProtocols() {
  return {U::P_2_Ping_Request, U::P_1002_Ping_Response, U::P_200_Invoke_Request, U::P_1200_Invoke_Response,
          U::P_204_CancelInvoke};
}

}  // namespace

std::shared_ptr<UdpRpcActor> UdpRpcActor::Create(std::weak_ptr<UdpSessionBase> session, IPEndPoint endPoint,
                                                 MethodLookup getInvokeMethod) {
  auto actor = std::make_shared<UdpRpcActor>(Passkey{}, session, endPoint);
  RpcActorCallbacks callbacks;
  callbacks.OutputSend = [session = std::move(session), endPoint = std::move(endPoint)](
                             RpcActor&, const RpcActorCallbacks::Segments& segments) {
    auto owner = session.lock();
    if (!owner) return;
    const std::array<std::span<const uint8_t>, 2> parts = segments;
    owner->Send(endPoint, std::span<const std::span<const uint8_t>>(parts));
  };
  callbacks.GetInvokeMethod = std::move(getInvokeMethod);
  actor->SetCallbacks(std::move(callbacks));
  return actor;
}

UdpRpcActor::UdpRpcActor(Passkey key, std::weak_ptr<UdpSessionBase> session, IPEndPoint endPoint)
    : RpcActor(key, false),
      m_endPoint(endPoint),
      m_caller(std::make_shared<UdpCaller>(std::move(session), std::move(endPoint))) {
  SetCaller(m_caller);
  RestrictEngineProtocols(DatagramProtocols());
}

void UdpRpcActor::AddUse() {
  const int32_t tick = m_tick.load(std::memory_order_relaxed);
  if (tick < std::numeric_limits<int32_t>::max()) m_tick.store(tick + 1, std::memory_order_relaxed);
}

bool UdpRpcActor::Sweep() {
  if (HasCallsInProgress()) return true;
  const int32_t tick = m_tick.load(std::memory_order_relaxed) - 1;
  m_tick.store(tick, std::memory_order_relaxed);
  return tick >= 0;
}

}  // namespace Corvane
