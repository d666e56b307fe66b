#include <corvane/sockets/nat/NATSocketClient.h>

#include <utility>

#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

namespace Corvane {

std::shared_ptr<ITcpClient> NATSocketClient::AddTargetClient(
    std::shared_ptr<CorvaneConfig> config, const std::function<void(ITcpClient&)>& setupAction) {
  auto target = std::make_shared<TcpClient>();
  std::weak_ptr<NATSocketClient> self = std::static_pointer_cast<NATSocketClient>(shared_from_this());
  target->Disconnected().Add([self](ITcpClientBase& client, DisconnectEventArgs& e) {
    if (auto owner = self.lock()) owner->OnTargetDisconnected(dynamic_cast<TcpClient&>(client), e);
  });
  target->Received().Add([self](TcpClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo) {
    if (auto owner = self.lock()) owner->OnTargetReceived(client, byteBlock, requestInfo);
  });
  try {
    target->Setup(std::move(config));
    if (setupAction) setupAction(*target);
    target->Connect(kTargetConnectTimeout);
  } catch (...) {
    target->Dispose();
    throw;
  }
  m_targetClients.Add(target);
  // Either end may have gone while the target connected: the peer's break disposes only the
  // targets listed by then, and a target's own break may have come before it was listed.
  if (!Online() || !target->Online()) {
    Remove(*target);
    target->Dispose();
  }
  return target;
}

Task<std::shared_ptr<ITcpClient>> NATSocketClient::AddTargetClientAsync(
    std::shared_ptr<CorvaneConfig> config, std::function<void(ITcpClient&)> setupAction) {
  auto self = std::static_pointer_cast<NATSocketClient>(shared_from_this());
  return RunOnPool([self, config = std::move(config), setupAction = std::move(setupAction)] {
    return self->AddTargetClient(config, setupAction);
  });
}

std::vector<std::shared_ptr<ITcpClient>> NATSocketClient::GetTargetClients() const {
  std::vector<std::shared_ptr<ITcpClient>> targets;
  for (auto& target : m_targetClients.ToArray()) targets.push_back(std::move(target));
  return targets;
}

void NATSocketClient::SendToTargetClient(std::span<const uint8_t> buffer) {
  for (const auto& target : m_targetClients.ToArray()) {
    try {
      ISender& sender = *target;  // the sender's overload set, which the client's interfaces split
      sender.Send(buffer);
    } catch (...) {
      // One target that cannot take the data must not keep it from the others.
    }
  }
}

void NATSocketClient::SetTargetHandlers(TargetDisconnected disconnected, TargetReceived received) {
  std::lock_guard lock(m_handlerMutex);
  m_internalDis = std::move(disconnected);
  m_internalTargetClientRev = std::move(received);
}

void NATSocketClient::OnTargetDisconnected(TcpClient& target, DisconnectEventArgs& e) {
  target.Dispose();
  Remove(target);
  TargetDisconnected handler;
  {
    std::lock_guard lock(m_handlerMutex);
    handler = m_internalDis;
  }
  if (handler) handler(*this, target, e);
}

void NATSocketClient::OnTargetReceived(TcpClient& target, ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  if (DisposedValue()) return;
  TargetReceived handler;
  {
    std::lock_guard lock(m_handlerMutex);
    handler = m_internalTargetClientRev;
  }
  if (!handler) return;
  try {
    auto bytes = handler(*this, target, byteBlock, requestInfo);
    if (bytes && Online()) Corvane::Send(*this, std::span<const uint8_t>(*bytes));
  } catch (...) {
    // A target's data that cannot reach the peer is dropped; the target goes on.
  }
}

void NATSocketClient::Remove(const TcpClient& target) {
  m_targetClients.RemoveAll(
      [&](const std::shared_ptr<TcpClient>& listed) { return listed.get() == &target; });
}

void NATSocketClient::DisposeTargets() noexcept {
  for (const auto& target : m_targetClients.ToArray()) {
    TryShutdown(*target);
    SafeDispose(target);
  }
  m_targetClients.Clear();
}

void NATSocketClient::OnBreaking(DisconnectEventArgs& e) {
  DisposeTargets();
  SocketClient::OnBreaking(e);
}

void NATSocketClient::Dispose(bool disposing) {
  SocketClient::Dispose(disposing);
  DisposeTargets();
}

}  // namespace Corvane
