#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>

#include <utility>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/plugins/ICorvaneRpcPlugin.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/transport/ClientActorCallbacks.h>

namespace Corvane {

namespace {
using Keys = CorvaneRpcConfigExtensions;
}  // namespace

TcpCorvaneRpcClient::TcpCorvaneRpcClient() {
  KeepActor(Corvane::RpcActor::Create(false));
}

std::optional<std::string> TcpCorvaneRpcClient::ID() const {
  return RpcActor()->ID();
}

void TcpCorvaneRpcClient::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  TcpClientBase::LoadConfig(config);
  auto actor = RpcActor();
  actor->SetRootPath(config->GetValue(Keys::RootPathProperty()));
  actor->SetSerializationSelector(config->GetValue(Keys::SerializationSelectorProperty()));
  actor->SetLogger(Logger());
  if (auto container = config->Container()) actor->SetFileController(GetFileResourceController(*container));
  WireActor();
  LeaveRpcStore();
  auto self = std::dynamic_pointer_cast<TcpCorvaneRpcClient>(shared_from_this());
  auto store = JoinRpcStore(*config, ClassName(), self);
  actor->SetRpcStore(store);
  SwitchProtocolToCorvaneRpc(*this);
}

void TcpCorvaneRpcClient::WireActor() {
  auto actor = RpcActor();
  std::weak_ptr<TcpCorvaneRpcClient> weak =
      std::dynamic_pointer_cast<TcpCorvaneRpcClient>(shared_from_this());
  actor->SetCaller(weak);
  RpcActorCallbacks callbacks = ClientActorCallbacks<TcpCorvaneRpcClient>::For(weak);
  WireReceiveInPlace(callbacks, weak);
  actor->SetCallbacks(std::move(callbacks));
}

void TcpCorvaneRpcClient::OnConnectingCore(ConnectingEventArgs& /*e*/) {
  // Whatever the configuration or a plugin installs, CorvaneRpc needs its own framing.
  SwitchProtocolToCorvaneRpc(*this);
}

ITcpClient& TcpCorvaneRpcClient::Connect(std::chrono::milliseconds timeout) {
  std::lock_guard lock(SyncRoot());
  auto actor = RpcActor();
  if (actor->IsHandshaked()) return *this;
  if (!Online()) TcpClientBase::Connect(timeout);
  auto config = Config();
  actor->Handshake(config->GetValue(Keys::VerifyTokenProperty()), config->GetValue(Keys::DefaultIdProperty()),
                   {}, timeout, config->GetValue(Keys::MetadataProperty()));
  return *this;
}

void TcpCorvaneRpcClient::Dispose(bool disposing) {
  if (DisposedValue()) return;
  LeaveRpcStore();
  TcpRpcConnection::Dispose(disposing);
}

}  // namespace Corvane
