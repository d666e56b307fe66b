// A CorvaneRpc service and a client in one process, calling each other over loopback: the client
// calls the service's Calculator, and the service calls the client back while it answers.
// Prints what came back and ends with status 0 when every answer is the expected one.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/invoke/IRpcClient.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/ICallContext.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

namespace {

constexpr const char* kToken = "round-trip";
constexpr const char* kClientName = "example client";

CorvaneRpcAttribute WithCallContext() {
  CorvaneRpcAttribute attribute;
  attribute.MethodFlags = MethodFlags::IncludeCallContext;
  return attribute;
}

/// The service's methods, under "calculator.<name>".
struct Calculator : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }

  /// Asks the calling client for its name, on the connection the call came in on.
  std::string Greet(std::shared_ptr<ICallContext> context) {
    auto caller = std::dynamic_pointer_cast<IRpcClient>(context->Caller());
    if (!caller) throw std::runtime_error("the caller cannot be called back");
    return "hello, " + caller->Invoke<std::string>("nameplate.name", InvokeOption::WaitInvoke);
  }

  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
    type.Method("Greet", &Calculator::Greet, {"context"}).With(WithCallContext());
  }
};

/// The client's methods, under "nameplate.<name>".
struct Nameplate : RpcServer {
  std::string Name() { return kClientName; }

  static void Describe(TypeBuilder<Nameplate>& type) {
    type.Name("Nameplate");
    type.Method("Name", &Nameplate::Name).With(CorvaneRpcAttribute{});
  }
};

std::shared_ptr<TcpCorvaneRpcService> StartService() {
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});  // a port of the system's choosing
  SetVerifyToken(*config, kToken);
  ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
  return BuildWithTcpCorvaneRpcService(config);
}

std::shared_ptr<TcpCorvaneRpcClient> Connect(const TcpCorvaneRpcService& service) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(service.Monitors().at(0).EndPoint().Port));
  SetVerifyToken(*config, kToken);
  ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Nameplate>(store); });
  return BuildWithTcpCorvaneRpcClient(config);
}

/// Prints the answer beside the expected one; true when they are equal.
template <class T>
bool Check(const char* call, const T& answer, const T& expected) {
  const bool same = answer == expected;
  if constexpr (std::is_same_v<T, std::string>) {
    std::printf("%s = \"%s\"%s\n", call, answer.c_str(), same ? "" : " (wrong)");
  } else {
    std::printf("%s = %d%s\n", call, static_cast<int>(answer), same ? "" : " (wrong)");
  }
  return same;
}

}  // namespace

int main() {
  try {
    auto service = StartService();
    auto client = Connect(*service);
    const int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
    const bool added = Check("calculator.add(2, 3)", sum, 5);
    const auto greeting = client->Invoke<std::string>("calculator.greet", InvokeOption::WaitInvoke);
    const bool greeted = Check("calculator.greet()", greeting, std::string("hello, ") + kClientName);
    client->Dispose();
    service->Dispose();
    return added && greeted ? EXIT_SUCCESS : EXIT_FAILURE;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rpc-round-trip: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
