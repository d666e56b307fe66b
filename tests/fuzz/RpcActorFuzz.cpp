// Feeds runs of messages to a CorvaneRpc engine, as a peer would: the first byte picks a
// service-end actor that has not handshaked, one that has, or a client-end actor; then each
// message is a little-endian 2-byte length and that many bytes. Nothing may crash or hang, and a
// service that has not admitted its peer answers nothing but a handshake.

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
    actor->InputReceivedData(rest.subspan(2, length));
    rest = rest.subspan(2 + length);
  }
  actor->Dispose();
  return 0;
}
