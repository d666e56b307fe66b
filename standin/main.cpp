// A stand-in for the player software, for the demo and the tests:
//
//   PLAYER_PASSWORD=secret standin-player --edition orvixplayer --port 8890 --name 客厅 --dir /tmp/p1
//
// Editions: orvixplayer, seamraplayer, tapwellplayer, multiwindowsseamraplayer. The RPC service
// listens on 127.0.0.1 at --port (0: the system's choice, printed on stderr), the Lanfind beacon on
// every local address at --beacon-port (35891 unless given). The password comes from
// PLAYER_PASSWORD, else the app's default. Prints "ready" once both listen; ends with status 0 on
// SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <app/proxy/PlayerDefaults.h>
#include <standin/Editions.h>
#include <standin/StandinPlayer.h>

namespace {

using Castwell::Standin::StandinPlayer;

std::optional<int32_t> ParsePort(const char* text) {
  char* end = nullptr;
  long port = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || port < 0 || port > 65535) return std::nullopt;
  return static_cast<int32_t>(port);
}

std::optional<StandinPlayer::Options> ParseOptions(int argc, char** argv) {
  StandinPlayer::Options options;
  bool hasPort = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--edition") {
      options.Edition = value;
    } else if (name == "--name") {
      options.Name = value;
    } else if (name == "--dir") {
      options.Folder = value;
    } else if (name == "--port" || name == "--beacon-port") {
      auto port = ParsePort(value);
      if (!port) return std::nullopt;
      (name == "--port" ? options.Port : options.BeaconPort) = *port;
      hasPort = hasPort || name == "--port";
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || !hasPort || options.Folder.empty() || !Castwell::Standin::IsEdition(options.Edition)) {
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: standin-player --edition TYPE --port N --name NAME --dir DIR [--beacon-port N]\n"
                 "  TYPE: orvixplayer, seamraplayer, tapwellplayer or multiwindowsseamraplayer\n");
    return EXIT_FAILURE;
  }
  const char* password = std::getenv("PLAYER_PASSWORD");
  options->Password = password != nullptr && *password != '\0' ? password : Castwell::DefaultPlayerPassword();

  // Signals are taken by a waiting thread rather than a handler, so stopping runs as plain code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  StandinPlayer player(*options);
  try {
    player.Start();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "standin-player: cannot start: %s\n", error.what());
    return EXIT_FAILURE;
  }
  std::fprintf(stderr, "standin-player: %s \"%s\" listening on 127.0.0.1:%u\n", options->Edition.c_str(),
               options->Name.c_str(), static_cast<unsigned>(player.Port()));
  std::printf("ready\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  player.Stop();
  return EXIT_SUCCESS;
}
