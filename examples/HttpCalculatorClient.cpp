// Calls the Calculator of a service that takes CorvaneRpc through the upgrade of its HTTP port.
//
//   CORVANE_TOKEN=secret corvane-http-calculator-client 127.0.0.1:9101

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <corvane/http/rpc/HttpCorvaneRpcService.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

int main(int argc, char** argv) {
  const char* token = std::getenv("CORVANE_TOKEN");
  // An empty CORVANE_TOKEN still passes this test, since getenv returns null only for a variable
  // that is not set.
  if (argc != 2 || token == nullptr) {
    std::fprintf(stderr, "usage: CORVANE_TOKEN=... corvane-http-calculator-client HOST:PORT\n");
    return EXIT_FAILURE;
  }
  try {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, argv[1]);
    SetVerifyToken(*config, token);
    auto client = BuildWithHttpCorvaneRpcClient(config);
    // The template argument is the type the reply is read as. The values after the option are the
    // call's own arguments, so a reply that adds them prints 42; a failure that is thrown ends in
    // the handler below with a failing exit status.
    int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 20, 22);
    std::printf("upgrade: 20 + 22 = %d\n", sum);
    client->Dispose();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-http-calculator-client: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
