// Feeds runs of messages to a CorvaneRpc engine, as a peer would: the first byte picks a
// service-end actor that has not handshaked, one that has, or a client-end actor; then each
// message is a little-endian 2-byte length and that many bytes. Nothing may crash or hang, and a
// service that has not admitted its peer answers nothing but a handshake. The service end has a
// second connection, "conn-2", and permits pings and calls to be relayed to it: a relayed record
// must leave on it from the receive path, as the very payload received, neither copied nor changed.

#include <corvane/buffers/CorvaneBitConverter.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/container/Container.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/registry/ActionMap.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/routing/RouteType.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

namespace {

using namespace Corvane;

struct Calculator : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::string Echo(std::string text) { return text; }

  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
    type.Method("Echo", &Calculator::Echo, {"text"}).With(CorvaneRpcAttribute{});
  }
};

struct Registry {
  Registry() {
    RegisterServer<Calculator>(*Store, std::make_shared<Calculator>());
    for (const auto& method : Store->GetAllMethods())
      Methods.Add(method->GetAttribute<CorvaneRpcAttribute>()->GetInvokenKey(*method), method);
  }
  std::shared_ptr<RpcStore> Store = RpcStore::Create(Container::Create());
  ActionMap Methods;
};

enum class End : uint8_t { Unverified = 0, Admitted = 1, Client = 2 };

// The message being fed, for the check of what is relayed.
std::span<const uint8_t> g_fed;

// The other connection of the service; only relayed records reach it.
std::shared_ptr<RpcActor> MakeRelayTarget() {
  auto target = RpcActor::Create(true);
  target->SetID("conn-2");
  target->SetIsHandshaked(true);
  RpcActorCallbacks callbacks;
  const std::thread::id feeder = std::this_thread::get_id();
  callbacks.OutputSend = [feeder](RpcActor&, const RpcActorCallbacks::Segments& segments) {
    const std::span<const uint8_t> payload = g_fed.subspan(std::min<size_t>(2, g_fed.size()));
    if (std::this_thread::get_id() != feeder || segments[1].data() != payload.data() ||
        segments[1].size() != payload.size())
      __builtin_trap();
  };
  target->SetCallbacks(std::move(callbacks));
  return target;
}

std::shared_ptr<RpcActor> MakeActor(End end, const Registry& registry) {
  auto actor = RpcActor::Create(end != End::Client);
  actor->SetID("conn-1");
  actor->SetRpcStore(registry.Store);
  actor->SetIsHandshaked(end == End::Admitted);
  RpcActorCallbacks callbacks;
  const std::thread::id feeder = std::this_thread::get_id();
  callbacks.OutputSend = [end, feeder](RpcActor& self, const RpcActorCallbacks::Segments& segments) {
    const auto protocol = CorvaneBitConverter::Default().Get<int16_t>(segments[0].data());
    // What the receive path sends for a peer that was never admitted can only be its refusal.
    if (end == End::Unverified && std::this_thread::get_id() == feeder && !self.IsHandshaked() &&
        protocol != CorvaneRpcUtility::P_1000_Handshake_Response)
      __builtin_trap();
  };
  callbacks.OnHandshaking = [](RpcActor&, VerifyOptionEventArgs& e) {
    e.IsPermitOperation = e.Token() == "corv";
  };
  callbacks.GetInvokeMethod = [&registry](const std::string& key) {
    return registry.Methods.GetMethodInstance(key);
  };
  callbacks.OnRouting = [](RpcActor&, PackageRouterEventArgs& e) {
    e.IsPermitOperation = e.RouterType() == RouteType::Ping() || e.RouterType() == RouteType::Rpc();
    if (!e.IsPermitOperation) e.Message = "refused";
  };
  callbacks.OnFindRpcActor = [](const std::string& id) -> std::shared_ptr<RpcActor> {
    static const std::shared_ptr<RpcActor> target = MakeRelayTarget();
    return id == "conn-2" ? target : nullptr;
  };
  actor->SetCallbacks(std::move(callbacks));
  return actor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Registry registry;
  if (size == 0) return 0;
  std::shared_ptr<RpcActor> actor = MakeActor(static_cast<End>(data[0] % 3), registry);
  std::span<const uint8_t> rest(data + 1, size - 1);
  while (rest.size() >= 2) {
    const size_t length = std::min<size_t>(rest[0] | (rest[1] << 8), rest.size() - 2);
    g_fed = rest.subspan(2, length);
    actor->InputReceivedData(g_fed);
    rest = rest.subspan(2 + length);
  }
  actor->Dispose();
  return 0;
}
