// An echo client: sends each argument as one fixed-header frame and prints what comes back.
//
//   corvane-echo-client HOST:PORT TEXT...

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

using namespace Corvane;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s HOST:PORT TEXT...\n", argv[0]);
    return EXIT_FAILURE;
  }

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, argv[1]);
  SetDataHandlingAdapter(*config, [] { return std::make_shared<FixedHeaderPackageAdapter>(); });

  std::mutex mutex;
  std::condition_variable replied;
  int replies = 0;
  auto client = std::make_shared<TcpClient>();
  // Frames arrive on an I/O thread; the block is only valid during the call.
  client->Received().Add([&](TcpClient&, ByteBlock* frame, IRequestInfo*) {
    std::string text(reinterpret_cast<const char*>(frame->Buffer()), static_cast<size_t>(frame->Length()));
    std::lock_guard lock(mutex);
    std::printf("echo: %s\n", text.c_str());
    ++replies;
    replied.notify_one();
  });

  try {
    client->Setup(config).Connect();
    for (int i = 2; i < argc; ++i) {
      std::string text = argv[i];
      client->Send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
  }

  std::unique_lock lock(mutex);
  bool all = replied.wait_for(lock, std::chrono::seconds(5), [&] { return replies == argc - 2; });
  lock.unlock();
  client->Dispose();
  return all ? EXIT_SUCCESS : EXIT_FAILURE;
}
