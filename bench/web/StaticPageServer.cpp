// Serves one folder from memory over HTTP on 127.0.0.1, for load tools such as wrk:
//
//   corvane-static-server DIR        prints "port N" once listening; SIGINT or SIGTERM stops it
//
// The files are read once at the start and answered from the cache, the default plugin taking
// every other request (404).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <pthread.h>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/static/HttpStaticPagePlugin.h>

using namespace Corvane;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-static-server DIR\n");
    return EXIT_FAILURE;
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto pages = std::make_shared<HttpStaticPagePlugin>();
  if (!pages->AddFolder(argv[1])) {
    std::fprintf(stderr, "corvane-static-server: cannot read %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  config->PluginsManager()->Add(pages);
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  std::shared_ptr<HttpService> service;
  try {
    service = BuildWithHttpService(config);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane-static-server: cannot listen: %s\n", error.what());
    return EXIT_FAILURE;
  }
  std::printf("port %d\n", service->Monitors().front().EndPoint().Port);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  service->Dispose();
  pages->ClearFolder();
  return EXIT_SUCCESS;
}
