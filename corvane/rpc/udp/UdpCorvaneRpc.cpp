#include <corvane/rpc/udp/UdpCorvaneRpc.h>

#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {
constexpr const char* kRemoteIPHost = "RemoteIPHost";
}  // namespace

UdpCorvaneRpc::UdpCorvaneRpc(std::chrono::milliseconds sweepPeriod) : m_sweepPeriod(sweepPeriod) {}

UdpCorvaneRpc::~UdpCorvaneRpc() {
  std::optional<TimerService::Id> timer;
  {
    std::lock_guard lock(m_mutex);
    timer = m_sweepTimer;
  }
  if (timer) TimerService::Default().Cancel(*timer);
}

// ---- engines ----

std::shared_ptr<RpcActor> UdpCorvaneRpc::RpcActor() const {
  auto host = RemoteIPHost();
  const std::optional<IPEndPoint> endPoint = host ? host->EndPoint() : std::nullopt;
  if (!endPoint) throw ArgumentNullException(kRemoteIPHost);
  return GetUdpRpcActor(*endPoint);
}

std::shared_ptr<UdpRpcActor> UdpCorvaneRpc::GetUdpRpcActor(const IPEndPoint& endPoint) const {
  std::shared_ptr<UdpSessionBase> session = const_cast<UdpCorvaneRpc*>(this)->weak_from_this().lock();
  if (!session) return nullptr;
  std::lock_guard lock(m_mutex);
  if (m_disposed) return nullptr;
  auto& actor = m_udpRpcActors[endPoint];
  if (!actor) {
    std::weak_ptr<UdpCorvaneRpc> weak = std::static_pointer_cast<UdpCorvaneRpc>(session);
    actor = UdpRpcActor::Create(session, endPoint, [weak](const std::string& invokeKey) {
      auto self = weak.lock();
      return self ? self->GetInvokeMethod(invokeKey) : nullptr;
    });
    actor->SetLogger(Logger());
    actor->SetRpcStore(RpcStore());
    actor->SetSerializationSelector(m_serializationSelector);
  }
  actor->AddUse();
  return actor;
}

void UdpCorvaneRpc::HandleReceivedData(const IPEndPoint& remoteEndPoint, ByteBlock* byteBlock,
                                       IRequestInfo* /*requestInfo*/) {
  if (!byteBlock) return;
  if (auto actor = GetUdpRpcActor(remoteEndPoint)) actor->InputReceivedData(byteBlock->Span());
}

void UdpCorvaneRpc::ScheduleSweep() {
  std::weak_ptr<UdpCorvaneRpc> weak = std::static_pointer_cast<UdpCorvaneRpc>(shared_from_this());
  std::lock_guard lock(m_mutex);
  if (m_disposed) return;
  m_sweepTimer = TimerService::Default().Schedule(m_sweepPeriod, [weak] {
    if (auto self = weak.lock()) {
      self->SweepActors();
      self->ScheduleSweep();
    }
  });
}

void UdpCorvaneRpc::SweepActors() {
  std::vector<std::shared_ptr<UdpRpcActor>> forgotten;  // released after the lock
  std::lock_guard lock(m_mutex);
  std::erase_if(m_udpRpcActors, [&](const auto& entry) {
    if (entry.second->Sweep()) return false;
    forgotten.push_back(entry.second);
    return true;
  });
}

// ---- set-up and end ----

void UdpCorvaneRpc::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentException("配置文件为空", "config");
  {
    std::lock_guard lock(m_mutex);
    m_serializationSelector = config->GetValue(CorvaneRpcConfigExtensions::SerializationSelectorProperty());
  }
  LeaveRpcStore();
  JoinRpcStore(*config, ClassName(), std::static_pointer_cast<UdpCorvaneRpc>(shared_from_this()));
  UdpSessionBase::LoadConfig(config);
  bool scheduled = false;
  {
    std::lock_guard lock(m_mutex);
    scheduled = m_sweepTimer.has_value();
  }
  if (!scheduled) ScheduleSweep();
}

void UdpCorvaneRpc::Dispose(bool disposing) {
  std::map<IPEndPoint, std::shared_ptr<UdpRpcActor>> actors;
  std::optional<TimerService::Id> timer;
  {
    std::lock_guard lock(m_mutex);
    if (!m_disposed) {
      m_disposed = true;
      actors.swap(m_udpRpcActors);
      timer = std::exchange(m_sweepTimer, std::nullopt);
    }
  }
  if (timer) TimerService::Default().Cancel(*timer);
  for (auto& entry : actors) entry.second->Dispose();
  if (disposing) LeaveRpcStore();
  UdpSessionBase::Dispose(disposing);
}

// ---- the RPC operations ----

std::shared_ptr<const SerializationSelector> UdpCorvaneRpc::SerializationSelector() const {
  std::lock_guard lock(m_mutex);
  return m_serializationSelector;
}

IRpcClient::CanInvokePredicate UdpCorvaneRpc::TryCanInvoke() const {
  std::lock_guard lock(m_mutex);
  return m_tryCanInvoke;
}

void UdpCorvaneRpc::SetTryCanInvoke(CanInvokePredicate predicate) {
  std::lock_guard lock(m_mutex);
  m_tryCanInvoke = std::move(predicate);
}

bool UdpCorvaneRpc::Ping(std::chrono::milliseconds timeout) {
  auto host = RemoteIPHost();
  return host && host->EndPoint() && RpcActorForwarder::Ping(timeout);
}

std::shared_ptr<RpcActor> UdpCorvaneRpc::SessionActor() const {
  throw NotImplementedException();
}

}  // namespace Corvane
