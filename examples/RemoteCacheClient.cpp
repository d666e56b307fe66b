// Stores a value in the remote cache of a CorvaneRpc service and reads it back through another
// connection: the service keeps one cache for all its clients.
//
//   CORVANE_TOKEN=secret corvane-remote-cache-client 127.0.0.1:9100

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <corvane/rpc/cache/RemoteCacheClientExtensions.h>
#include <corvane/rpc/cache/RemoteCachePlugin.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

namespace {

// Each call builds a config of its own, so writer and reader share neither settings nor a
// connection, and what the reader sees has to come from the service.
std::shared_ptr<TcpCorvaneRpcClient> Connect(const char* host, const char* token) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, host);
  SetVerifyToken(*config, token);
  config->UsePlugin();
  // The cache plugin goes into the config before the client is built from it.
  UseRemoteCache(*config->PluginsManager());
  return BuildWithTcpCorvaneRpcClient(config);
}

}  // namespace

int main(int argc, char** argv) {
  const char* token = std::getenv("CORVANE_TOKEN");
  if (argc != 2 || token == nullptr) {
    std::fprintf(stderr, "usage: CORVANE_TOKEN=... corvane-remote-cache-client HOST:PORT\n");
    return EXIT_FAILURE;
  }
  try {
    auto writer = Connect(argv[1], token);
    auto reader = Connect(argv[1], token);
    // The literal is wrapped so that the value is stored as the same type that Get<std::string>
    // asks for below.
    GetRemoteCacheClient(*writer)->Set("greeting", std::string("你好"), 60);
    std::printf("cache: %s\n", GetRemoteCacheClient(*reader)->Get<std::string>("greeting").c_str());
    // "gone" needs both halves: the removal must report success and the other connection must no
    // longer find the key. When RemoveCache returns false the reader is not asked at all, and
    // "still there" is printed.
    std::printf("cache after remove: %s\n", GetRemoteCacheClient(*writer)->RemoveCache("greeting") &&
                                                    !GetRemoteCacheClient(*reader)->ContainsCache("greeting")
                                                ? "gone"
                                                : "still there");
    writer->Dispose();
    reader->Dispose();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-remote-cache-client: %s\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
