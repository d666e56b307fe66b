// Calls the Calculator of a CorvaneRpc service, as a user of the framework writes it.
//
//   CORVANE_TOKEN=secret corvane-calculator-client 127.0.0.1:9100

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

int main(int argc, char** argv) {
  const char* token = std::getenv("CORVANE_TOKEN");
  if (argc != 2 || token == nullptr) {
    std::fprintf(stderr, "usage: CORVANE_TOKEN=... corvane-calculator-client HOST:PORT\n");
    return EXIT_FAILURE;
  }
  try {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, argv[1]);
    SetVerifyToken(*config, token);
    auto client = BuildWithTcpCorvaneRpcClient(config);

    int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
    std::printf("2 + 3 = %d\n", sum);
    std::printf("echo: %s\n",
                client->Invoke<std::string>("calculator.echo", InvokeOption::WaitInvoke, "你好").c_str());
    try {
      client->Invoke("calculator.fail", InvokeOption::WaitInvoke, "on purpose");
    } catch (const std::exception& error) {
      std::printf("failed: %s\n", error.what());
    }
    client->Dispose();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-calculator-client: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
