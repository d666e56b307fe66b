// Pushes a local file to a CorvaneRpc service, showing its progress, as a user of the framework
// writes it. SAVEPATH is the path on the service, inside its root folder.
//
//   CORVANE_TOKEN=secret corvane-push-file 127.0.0.1:9100 ./clip.mp4 media/clip.mp4

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

int main(int argc, char** argv) {
  const char* token = std::getenv("CORVANE_TOKEN");
  if (argc != 4 || token == nullptr) {
    std::fprintf(stderr, "usage: CORVANE_TOKEN=... corvane-push-file HOST:PORT FILE SAVEPATH\n");
    return EXIT_FAILURE;
  }
  try {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, argv[1]);
    SetVerifyToken(*config, token);
    auto client = BuildWithTcpCorvaneRpcClient(config);

    auto transfer = std::make_shared<FileOperator>();
    transfer->SetResourcePath(argv[2]);
    transfer->SetSavePath(argv[3]);
    transfer->SetFlags(TransferFlags::BreakpointResume);
    Task<Result> pushing = client->PushFileAsync(transfer);
    // The operator tells how far the push is; its Result stays Default until the end.
    while (!transfer->IsEnd()) {
      std::fprintf(stderr, "\r%5.1f%%  %lld / %lld bytes", transfer->Progress() * 100.0,
                   static_cast<long long>(transfer->CompletedLength()),
                   static_cast<long long>(transfer->Length()));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Result result = pushing.Get();
    std::fprintf(stderr, "\n");
    client->Dispose();
    if (!IsSuccess(result)) {
      std::fprintf(stderr, "corvane-push-file: %s\n", result.Message().value_or("").c_str());
      return EXIT_FAILURE;
    }
    std::printf("pushed %lld bytes to %s\n", static_cast<long long>(transfer->Length()), argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-push-file: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
