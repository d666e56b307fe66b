// A small web server: the files of a folder under "/", kept in memory and reloaded when they
// change, and 404 for anything else.
//
//   corvane-web-server --port 8080 --dir /srv/www
//
// It prints "ready" once it listens and ends with status 0 on SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/static/HttpStaticPagePlugin.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

using namespace Corvane;

int main(int argc, char** argv) {
  long port = -1;
  std::string folder;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      char* end = nullptr;
      port = std::strtol(argv[i + 1], &end, 10);
      if (*end != '\0' || port > 65535) port = -1;
    } else if (std::strcmp(argv[i], "--dir") == 0) {
      folder = argv[i + 1];
    }
  }
  if (argc != 5 || port < 0 || folder.empty()) {
    std::fprintf(stderr, "usage: corvane-web-server --port N --dir DIR\n");
    return EXIT_FAILURE;
  }

  // Signals are taken by a waiting thread rather than a handler, so stopping runs as plain code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", static_cast<int>(port))});
  auto pages = std::make_shared<HttpStaticPagePlugin>();
  if (!pages->AddFolder(folder))
    std::fprintf(stderr, "corvane-web-server: cannot read every file of %s\n", folder.c_str());
  config->PluginsManager()->Add(pages);
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  std::shared_ptr<HttpService> service;
  try {
    service = BuildWithHttpService(config);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-web-server: cannot listen: %s\n", error.what());
    return EXIT_FAILURE;
  }
  std::fprintf(stderr, "corvane-web-server: listening on %s\n",
               service->Monitors().front().EndPoint().ToString().c_str());
  std::printf("ready\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  service->Dispose();
  return EXIT_SUCCESS;
}
