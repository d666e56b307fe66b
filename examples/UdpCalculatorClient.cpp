// Calls the Calculator of a CorvaneRpc service over UDP: no connection and no token, one datagram
// each way. The session binds a port of its own, since replies come back to it.
//
//   corvane-udp-calculator-client 127.0.0.1:9100

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/udp/UdpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-udp-calculator-client HOST:PORT\n");
    return EXIT_FAILURE;
  }
  try {
    auto config = std::make_shared<CorvaneConfig>();
    SetBindIPHost(*config, IPHost("127.0.0.1", 0));
    SetRemoteIPHost(*config, argv[1]);
    auto udp = BuildWithUdpCorvaneRpc(config);

    int32_t sum = udp->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
    std::printf("udp: 2 + 3 = %d\n", sum);
    udp->Dispose();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-udp-calculator-client: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
