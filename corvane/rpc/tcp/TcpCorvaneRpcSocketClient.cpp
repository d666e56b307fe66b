#include <corvane/rpc/tcp/TcpCorvaneRpcSocketClient.h>

#include <exception>
#include <utility>

#include <corvane/core/TimerService.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/messages/WaitSetID.h>

namespace Corvane {

namespace {
using Keys = CorvaneRpcConfigExtensions;
constexpr const char* kRestoreFailedText = "修改新ID时操作失败，且回退旧ID时也失败。";
}  // namespace

std::chrono::milliseconds TcpCorvaneRpcSocketClient::VerifyTimeout() const {
  auto config = Config();
  return config ? config->GetValue(Keys::VerifyTimeoutProperty()) : kDefaultVerifyTimeout;
}

std::string TcpCorvaneRpcSocketClient::VerifyToken() const {
  auto config = Config();
  return config ? config->GetValue(Keys::VerifyTokenProperty()) : std::string();
}

void TcpCorvaneRpcSocketClient::SetRpcActor(std::shared_ptr<Corvane::RpcActor> actor) {
  std::weak_ptr<TcpCorvaneRpcSocketClient> weak =
      std::dynamic_pointer_cast<TcpCorvaneRpcSocketClient>(shared_from_this());
  RpcActorCallbacks callbacks = actor->Callbacks();
  callbacks.OutputSend = [weak](Corvane::RpcActor&, const RpcActorCallbacks::Segments& segments) {
    if (auto self = weak.lock()) self->SendFrame(segments);
  };
  callbacks.OnClose = [weak](Corvane::RpcActor&, const std::string& message) {
    if (auto self = weak.lock()) self->Close(message);
  };
  WireReceiveInPlace(callbacks, weak);
  callbacks.OnResetID = [weak](bool /*first*/, Corvane::RpcActor&, const WaitSetID& request) {
    if (auto self = weak.lock()) self->DirectResetID(request.NewID.value_or(std::string()));
  };
  actor->SetCallbacks(std::move(callbacks));
  KeepActor(std::move(actor));
}

void TcpCorvaneRpcSocketClient::ResetID(const std::string& newId) {
  ResetID(newId, kDefaultResetIdTimeout);
}

void TcpCorvaneRpcSocketClient::ResetID(const std::string& newId, std::chrono::milliseconds timeout) {
  auto actor = RequireActor();
  std::string oldId = ID();
  if (oldId == newId) return;
  DirectResetID(newId);
  try {
    actor->ResetID(newId, timeout);
  } catch (...) {
    try {
      DirectResetID(oldId);
    } catch (...) {
      Close(kRestoreFailedText);
    }
    throw;
  }
}

void TcpCorvaneRpcSocketClient::OnConnecting(OperationEventArgs& e) {
  SwitchProtocolToCorvaneRpc(*this);
  SocketClient::OnConnecting(e);
}

void TcpCorvaneRpcSocketClient::OnConnectedCore() {
  StartVerifyTimer();
  if (auto actor = RpcActor()) actor->SetID(ID());
}

void TcpCorvaneRpcSocketClient::StartVerifyTimer() {
  std::weak_ptr<TcpCorvaneRpcSocketClient> weak =
      std::dynamic_pointer_cast<TcpCorvaneRpcSocketClient>(shared_from_this());
  TimerService::Default().Schedule(VerifyTimeout(), [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto actor = self->RpcActor();
    if (!actor || !actor->IsHandshaked()) self->Close(kVerifyTimeoutText);
  });
}

}  // namespace Corvane
