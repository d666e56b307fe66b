// A program that returns from main while its I/O loops are still busy with connections: a client
// disposed a moment before, whose end is still being delivered, clients that a static object
// closes during the exit, clients left open, and a service that still holds its connections. Every
// run must exit with 0 and promptly. The race with the destruction of static objects is narrow, so
// the program runs itself as a child many times and fails when any child does.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>
#include <corvane/sockets/tcp/TcpService.h>

extern char** environ;

namespace {

using namespace Corvane;

constexpr int kRuns = 40;
constexpr int kClients = 8;
constexpr const char* kChildFlag = "--child";

// What is never closed; reachable to the end, so that nothing counts as leaked.
struct LeftOpen {
  std::shared_ptr<TcpService> Service;
  std::vector<std::shared_ptr<TcpClient>> Clients;
};
LeftOpen* g_leftOpen = nullptr;

// Closes its clients while the process exits and gives their loops time to hear of it. As a global
// of this file it is made before the libraries' own static objects, so it is destroyed after them.
class ClosesAtExit {
 public:
  ~ClosesAtExit() {
    for (auto& client : Clients) client->Dispose();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::shared_ptr<TcpClient>> Clients;
};

ClosesAtExit g_closesAtExit;

int RunChild() {
  g_leftOpen = new LeftOpen();
  auto serviceConfig = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*serviceConfig, {IPHost("127.0.0.1:0")});
  auto& service = g_leftOpen->Service = std::make_shared<TcpService>();
  service->Setup(serviceConfig).Start();
  const std::string endPoint = service->Monitors().front().EndPoint().ToString();

  for (int i = 0; i < kClients; ++i) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, IPHost(endPoint));
    auto client = std::make_shared<TcpClient>();
    client->Setup(config).Connect();
    (i % 2 == 0 ? g_closesAtExit.Clients : g_leftOpen->Clients).push_back(std::move(client));
  }
  // This one ends last, so that its loop learns of it while the process is already exiting.
  g_leftOpen->Clients.front()->Dispose();
  return EXIT_SUCCESS;
}

// Runs this program as a child; true when it exited with 0.
bool RunOnce(const char* self) {
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(kChildFlag), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return RunChild();
  for (int run = 0; run < kRuns; ++run) {
    if (!RunOnce("/proc/self/exe")) {
      std::fprintf(stderr, "run %d did not exit cleanly\n", run + 1);
      return EXIT_FAILURE;
    }
  }
  std::printf("%d runs exited cleanly\n", kRuns);
  return EXIT_SUCCESS;
}
