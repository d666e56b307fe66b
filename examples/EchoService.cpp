// An echo service: every fixed-header frame a client sends comes back to it unchanged.
//
//   corvane-echo-service [port]      (default 7789; 0 lets the system choose)
//
// Prints "listening on ADDRESS:PORT" once it listens and stops on SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpService.h>

using namespace Corvane;

int main(int argc, char** argv) {
  std::string port = argc > 1 ? argv[1] : "7789";

  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1:" + port)});
  SetDataHandlingAdapter(*config, [] { return std::make_shared<FixedHeaderPackageAdapter>(); });

  auto service = std::make_shared<TcpService>();
  service->Connected().Add([](SocketClient& client, MsgEventArgs&) {
    std::printf("%s connected from %s:%d\n", client.ID().c_str(), client.IP().c_str(), client.Port());
  });
  service->Disconnected().Add([](SocketClient& client, DisconnectEventArgs& e) {
    std::printf("%s left: %s\n", client.ID().c_str(), e.Message.c_str());
  });
  service->Received().Add([](SocketClient& client, ByteBlock* frame, IRequestInfo*) {
    client.Send(std::span<const uint8_t>(frame->Buffer(), static_cast<size_t>(frame->Length())));
  });

  // Signals are taken by a waiting thread rather than a handler, so stopping runs as plain code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    service->Setup(config).Start();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot listen: %s\n", error.what());
    return EXIT_FAILURE;
  }
  std::printf("listening on %s\n", service->Monitors().front().EndPoint().ToString().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  service->Dispose();
  return EXIT_SUCCESS;
}
