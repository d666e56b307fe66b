#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <corvane/core/TimerService.h>
#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/transport/CorvaneRpcParser.h>
#include <corvane/rpc/transport/RpcActorForwarder.h>
#include <corvane/rpc/udp/UdpRpcActor.h>
#include <corvane/sockets/udp/UdpSession.h>

namespace Corvane {

class SerializationSelector;

/// CorvaneRpc over a UDP session.
class IUdpCorvaneRpc : public virtual IUdpSession,
                       public virtual IRpcActor,
                       public virtual ICorvaneRpc,
                       public virtual IRpcParser {};

/// CorvaneRpc over UDP: one datagram per message, one engine (UdpRpcActor) per remote endpoint,
/// no handshake and no token. Both ends are this class; each may call the methods the other
/// offers, ping it and send it messages by number.
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetBindIPHost(*config, IPHost("127.0.0.1", 9100));
///   SetRemoteIPHost(*config, "127.0.0.1:9200");
///   ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
///   auto udp = BuildWithUdpCorvaneRpc(config);
///   int32_t sum = udp->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// Every method registered for CorvaneRpc is open to anyone who can send a datagram to the
/// bound port: there is nothing to admit or refuse a sender. The operations of this object
/// address "RemoteIPHost" (ArgumentNullException "RemoteIPHost" without one; Ping answers false);
/// GetUdpRpcActor reaches any other endpoint. Replies come back only to a bound session. A lost
/// datagram is not noticed: its call ends by its time-out, its ping answers false. Channels,
/// streams, files, ID resets and calls to other clients by ID are not offered
/// (NotImplementedException). Messages of numbers the engine does not handle reach the
/// session's hooks and plugins only.
///
/// An endpoint's engine is forgotten once more idle sweeps (every `sweepPeriod`, 30 s) have
/// passed than it had uses (datagrams received, and operations of this object for the default
/// endpoint), unless a call of it waits or runs; a later datagram makes a new one.
///
/// Ownership: create it with std::make_shared. Dispose stops the sweep, wakes the calls still
/// waiting (NotConnectedException), forgets every engine and then closes the session. Threads:
/// datagrams are dispatched on the session's receive path, calls run on the worker pool.
class UdpCorvaneRpc : public UdpSessionBase,
                      public CorvaneRpcParser,
                      public RpcActorForwarder,
                      public virtual IUdpCorvaneRpc {
 public:
  static constexpr std::chrono::milliseconds kDefaultSweepPeriod{30000};

  using RpcActorForwarder::Invoke;
  using RpcActorForwarder::InvokeAsync;
  using RpcActorForwarder::Ping;
  using RpcActorForwarder::Send;
  using RpcActorForwarder::SendAsync;
  using UdpSessionBase::Send;
  using UdpSessionBase::SendAsync;

  explicit UdpCorvaneRpc(std::chrono::milliseconds sweepPeriod = kDefaultSweepPeriod);
  ~UdpCorvaneRpc() override;

  /// The class name, under which the session joins its registry.
  virtual std::string ClassName() const { return "UdpCorvaneRpc"; }

  /// The engine of "RemoteIPHost"; null once disposed. Each call counts as a use.
  std::shared_ptr<Corvane::RpcActor> RpcActor() const override;
  /// The engine of `endPoint`, made when missing; null once disposed. Counts as a use.
  std::shared_ptr<UdpRpcActor> GetUdpRpcActor(const IPEndPoint& endPoint) const;

  std::shared_ptr<ILog> Logger() const override { return UdpSessionBase::Logger(); }
  std::shared_ptr<const Corvane::SerializationSelector> SerializationSelector() const override;
  CanInvokePredicate TryCanInvoke() const override;
  void SetTryCanInvoke(CanInvokePredicate predicate) override;
  /// Always true: there is no handshake.
  bool IsHandshaked() const override { return true; }
  /// False without "RemoteIPHost".
  bool Ping(std::chrono::milliseconds timeout = kDefaultPingTimeout) override;

  void Dispose() override { UdpSessionBase::Dispose(); }

 protected:
  void HandleReceivedData(const IPEndPoint& remoteEndPoint, ByteBlock* byteBlock,
                          IRequestInfo* requestInfo) override;
  void LoadConfig(const std::shared_ptr<CorvaneConfig>& config) override;
  void Dispose(bool disposing) override;
  /// Channels, streams, files, ID resets and calls to other clients are not offered over UDP:
  /// NotImplementedException.
  std::shared_ptr<Corvane::RpcActor> SessionActor() const override;

 private:
  void ScheduleSweep();
  void SweepActors();

  const std::chrono::milliseconds m_sweepPeriod;
  mutable std::mutex m_mutex;  // guards the fields below
  mutable std::map<IPEndPoint, std::shared_ptr<UdpRpcActor>> m_udpRpcActors;
  std::shared_ptr<const Corvane::SerializationSelector> m_serializationSelector;
  CanInvokePredicate m_tryCanInvoke;
  std::optional<TimerService::Id> m_sweepTimer;
  bool m_disposed = false;
};

}  // namespace Corvane
