// corvane-soak: a bounded soak of the framework on loopback. For --seconds it runs, side by side,
// CorvaneRpc calls, channels and file pushes and pulls, HTTP echo posts and WebSocket echoes, some
// directly and some through relays whose links it resets, closes and stalls at random; it closes
// clients under their loads, opens connections that send rubbish to every service, and readers
// that stop reading. Every answer is checked, and every transfer that reports Success is compared
// byte for byte with its source. Every operation has a deadline, past which the process aborts
// naming it. Afterwards a fresh client of each kind must still succeed, and once everything is
// disposed the open descriptors and threads must come back to their idle level.
//
//   corvane-soak --seconds 600 --seed 7
//
// Ends with status 0 when no fault was found, 1 otherwise, and 2 for wrong arguments.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <corvane/core/WorkerPool.h>

#include "Disturbers.h"
#include "FaultyRelay.h"
#include "ProcessFigures.h"
#include "RpcLoads.h"
#include "SoakServices.h"
#include "Strain.h"
#include "WebLoads.h"

using namespace Corvane;
using namespace Corvane::Soak;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// How far above the idle level the figures may stay after disposal: a descriptor or a thread
/// that the C library or a pool keeps for its own reasons.
constexpr int64_t kDescriptorSlack = 2;
constexpr int64_t kThreadSlack = 2;
/// How long the figures may take to come back: the pools retire idle threads after 10 s.
constexpr auto kSettleDeadline = 60s;
constexpr auto kSettleLook = 100ms;
/// Far more than closing a few dozen connections takes, even under a sanitizer.
constexpr auto kDisposeLimit = 60s;
/// The whole run's deadline beyond its --seconds.
constexpr auto kRunMargin = 10min;

struct Options {
  int Seconds = 10;
  uint32_t Seed = 1;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[i + 1], &end, 10);
    if (*end != '\0') return std::nullopt;
    if (std::strcmp(argv[i], "--seconds") == 0 && value > 0) {
      options.Seconds = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      options.Seed = static_cast<uint32_t>(value);
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0) return std::nullopt;
  return options;
}

/// Tells on the error stream how far the run has come, so that a slow phase shows.
void Phase(const char* name, Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  std::fprintf(stderr, "corvane-soak: %s at %.1f s\n", name, static_cast<double>(elapsed.count()) / 1000.0);
}

struct Figures {
  int64_t Descriptors;
  int64_t Threads;
};

Figures Now() {
  return {OpenDescriptors(), Soak::Threads()};
}

/// Waits until `done` holds, looking every kSettleLook, at most `deadline`; false when it never did.
bool Eventually(const std::function<bool()>& done, Clock::duration deadline) {
  const auto end = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() > end) return false;
    // The figures change with no event to wait on; looking now and then is the only way.
    std::this_thread::sleep_for(kSettleLook);
  }
  return true;
}

void WriteRandomFile(const fs::path& path, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
}

/// The service's root: "in/" for pushes and the files of ServedFiles() for pulls.
void PrepareServiceRoot(const fs::path& root, uint32_t seed) {
  fs::create_directories(root / "in");
  fs::create_directories(root / "out");
  const size_t sizes[] = {0, 1, 300 * 1024, 3 * 512 * 1024 + 3};
  for (size_t i = 0; i < ServedFiles().size(); ++i)
    WriteRandomFile(root / ServedFiles()[i], sizes[i], seed + i);
}

/// One operation of every kind on fresh direct clients; each must succeed.
void CheckHealth(Strain& strain, const std::string& when) {
  const uint32_t seed = strain.Seed;
  RpcCalls calls(strain, strain.RpcPort, seed);
  ChannelLoad channels(strain, strain.RpcPort, seed);
  FileLoad files(strain, strain.RpcPort, seed, "health-" + when);
  HttpLoad http(strain, strain.HttpPort, seed);
  WebSocketLoad webSocket(strain, strain.HttpPort, seed);
  const std::pair<const char*, std::function<Outcome()>> checks[] = {
      {"rpc.add", [&] { return calls.Add(); }},
      {"rpc.echo", [&] { return calls.Echo(); }},
      {"channel.direct", [&] { return channels.Direct(); }},
      {"channel.relayed", [&] { return channels.Relayed(); }},
      {"file.push", [&] { return files.Push(); }},
      {"file.pull", [&] { return files.Pull(); }},
      {"http.echo", [&] { return http.Echo(); }},
      {"ws.echo", [&] { return webSocket.Echo(); }},
  };
  for (const auto& [name, check] : checks)
    if (check() != Outcome::Ok)
      strain.Counts.Fault("health", when + ": a fresh " + name + " did not succeed");
}

/// The strain itself: every load and disturber on a thread of its own until the end.
void RunStrain(Strain& strain, FaultyRelay& rpcRelay, FaultyRelay& httpRelay, Peaks& peaks) {
  std::vector<std::function<void(uint32_t seed)>> loops;
  for (int port : {strain.RpcPort, rpcRelay.Port()}) {
    for (int i = 0; i < 2; ++i)
      loops.emplace_back([&, port](uint32_t seed) { RpcCalls(strain, port, seed).Run(); });
    loops.emplace_back([&, port](uint32_t seed) { ChannelLoad(strain, port, seed).Run(); });
    loops.emplace_back(
        [&, port](uint32_t seed) { FileLoad(strain, port, seed, "files-" + std::to_string(seed)).Run(); });
  }
  for (int port : {strain.HttpPort, httpRelay.Port()}) {
    loops.emplace_back([&, port](uint32_t seed) { HttpLoad(strain, port, seed).Run(); });
    loops.emplace_back([&, port](uint32_t seed) { WebSocketLoad(strain, port, seed).Run(); });
  }
  for (int i = 0; i < 2; ++i) loops.emplace_back([&](uint32_t seed) { RunRubbish(strain, seed); });
  loops.emplace_back([&](uint32_t seed) { RunStaller(strain, seed); });
  loops.emplace_back([&](uint32_t seed) { RunBreaker(strain, rpcRelay, httpRelay, peaks, seed); });

  std::vector<std::jthread> threads;
  for (size_t i = 0; i < loops.size(); ++i)
    threads.emplace_back(
        [&loop = loops[i], seed = strain.Seed * 1000 + static_cast<uint32_t>(i)] { loop(seed); });
}

void PrintSummary(const Options& options, const Tally& tally, const Figures& bare, const Figures& idle,
                  const Peaks& peaks, const Figures& after) {
  std::printf("corvane-soak: %d s under strain, seed %u\n", options.Seconds, options.Seed);
  tally.Print(stdout);
  std::printf("  descriptors: bare %lld, idle %lld, peak %lld, after disposal %lld (slack %lld)\n",
              static_cast<long long>(bare.Descriptors), static_cast<long long>(idle.Descriptors),
              static_cast<long long>(peaks.Descriptors.load()), static_cast<long long>(after.Descriptors),
              static_cast<long long>(kDescriptorSlack));
  std::printf("  threads:     bare %lld, idle %lld, peak %lld, after disposal %lld (slack %lld)\n",
              static_cast<long long>(bare.Threads), static_cast<long long>(idle.Threads),
              static_cast<long long>(peaks.Threads.load()), static_cast<long long>(after.Threads),
              static_cast<long long>(kThreadSlack));
  std::printf("  faults: %lld\n", static_cast<long long>(tally.Faults()));
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: corvane-soak [--seconds N] [--seed S]\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("corvane-soak-" + std::to_string(getpid()));
  const fs::path serviceRoot = folder / "service";
  PrepareServiceRoot(serviceRoot, options->Seed);

  Watchdog watchdog;
  Tally tally;
  ClientRegistry clients;
  Watchdog::Scope whole(watchdog, "the whole run", std::chrono::seconds(options->Seconds) + kRunMargin);
  const Figures bare = Now();
  const auto start = Clock::now();

  // The framework's loops and pools start with their first user and stay; the idle level is the
  // process once they run and everything of a first round is gone.
  {
    Services services(serviceRoot);
    Strain strain{
        watchdog, tally,       clients,      services.Rpc(), services.RpcPort(), services.HttpPort(),
        folder,   serviceRoot, Clock::now(), options->Seed};
    CheckHealth(strain, "warm-up");
  }
  Phase("warmed up", start);
  Eventually([] { return WorkerPool::Default().ThreadCount() == 0; }, kSettleDeadline);
  const Figures idle = Now();
  Phase("idle level taken", start);

  Peaks peaks;
  {
    Services services(serviceRoot);
    auto rpcRelay = std::make_unique<FaultyRelay>(services.RpcPort());
    auto httpRelay = std::make_unique<FaultyRelay>(services.HttpPort());
    Strain strain{watchdog,
                  tally,
                  clients,
                  services.Rpc(),
                  services.RpcPort(),
                  services.HttpPort(),
                  folder,
                  serviceRoot,
                  Clock::now() + std::chrono::seconds(options->Seconds),
                  options->Seed};
    RunStrain(strain, *rpcRelay, *httpRelay, peaks);
    Phase("strain over", start);
    CheckHealth(strain, "after the strain");
    Phase("checked after the strain", start);
    Watchdog::Scope disposing(watchdog, "disposing the relays and the services", kDisposeLimit);
    rpcRelay.reset();
    httpRelay.reset();
    services.Dispose();
  }
  Phase("disposed", start);

  // Back within the slack is a pass; the wait goes on for the exact idle level, which the pools
  // reach once their spare threads have retired, so that the figures printed are the final ones.
  const auto backTo = [&](int64_t descriptorSlack, int64_t threadSlack) {
    const Figures now = Now();
    return now.Descriptors <= idle.Descriptors + descriptorSlack && now.Threads <= idle.Threads + threadSlack;
  };
  Eventually([&] { return backTo(0, 0); }, kSettleDeadline);
  const bool settled = backTo(kDescriptorSlack, kThreadSlack);
  const Figures after = Now();
  Phase("settled", start);
  PrintSummary(*options, tally, bare, idle, peaks, after);
  if (!settled)
    std::printf("corvane-soak: FAULT: descriptors or threads did not come back to the idle level\n");

  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return tally.Faults() == 0 && settled ? EXIT_SUCCESS : EXIT_FAILURE;
}
