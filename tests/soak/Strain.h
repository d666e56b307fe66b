#pragma once
// What every load of a soak run shares: where the services are, when to stop, the tally, the
// watchdog, and the clients that the disturbers may close under the loads' feet.
//
// Threads: every member may be used from any thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

#include "SoakRecord.h"

namespace Corvane::Soak {

class SoakRpcService;

/// The time any client operation is given by its own settings (a call, a request, a wait of a
/// transfer or of a channel).
inline constexpr std::chrono::milliseconds kOperationTimeout{3000};
/// How long past its own time-out an operation may run before it counts as hung. Generous, since
/// a sanitizer on a busy machine slows everything down several times.
inline constexpr std::chrono::seconds kHangMargin{60};
/// Every load stops after this many operations even if time is left.
inline constexpr int64_t kMaxOperationsPerLoad = 10'000'000;

/// How one operation came out. Tally has the details.
enum class Outcome { Ok, Failed, Fault };

/// The library clients of the loads, which a disturber closes at random.
class ClientRegistry {
 public:
  void Add(const std::shared_ptr<ITcpClientBase>& client);
  /// Closes one live client chosen by `random`; false when none is live.
  bool CloseOne(std::mt19937& random);

 private:
  std::mutex m_mutex;
  std::vector<std::weak_ptr<ITcpClientBase>> m_clients;
};

struct Strain {
  Watchdog& Watch;
  Tally& Counts;
  ClientRegistry& Clients;
  std::shared_ptr<SoakRpcService> RpcService;
  int RpcPort = 0;
  int HttpPort = 0;
  /// Each load's own folder is made below this one.
  std::filesystem::path Folder;
  /// The service's root, where pushes arrive ("in/") and pulls come from ("out/").
  std::filesystem::path ServiceRoot;
  Clock::time_point End;
  uint32_t Seed = 0;

  bool TimeLeft() const { return Clock::now() < End; }
};

/// The pulls' source files in the service's root, relative to it.
inline const std::vector<std::string>& ServedFiles() {
  static const std::vector<std::string> files = {"out/empty.bin", "out/one.bin", "out/small.bin",
                                                 "out/large.bin"};
  return files;
}

/// Runs `step` under the watchdog as `operation`, with `limit` beyond the hang margin; a failure it
/// throws is tallied as Failed.
template <class Step>
Outcome Attempt(Strain& strain, const std::string& operation, Step step,
                Clock::duration limit = kOperationTimeout) {
  Watchdog::Scope watched(strain.Watch, operation, limit + kHangMargin);
  try {
    return step();
  } catch (const std::exception& failure) {
    strain.Counts.Failed(operation, failure.what());
    return Outcome::Failed;
  }
}

/// Sets `client` up with `config`, makes it known to the registry and connects it within
/// kOperationTimeout; a client that cannot connect is disposed and the failure passes on.
template <class TClient>
std::shared_ptr<TClient> ConnectClient(Strain& strain, const std::shared_ptr<CorvaneConfig>& config,
                                       std::shared_ptr<TClient> client = std::make_shared<TClient>()) {
  client->Setup(config);
  strain.Clients.Add(client);
  try {
    client->Connect(kOperationTimeout);
  } catch (...) {
    client->Dispose();
    throw;
  }
  return client;
}

/// Random bytes of a length up to `maxLength`.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t maxLength);
/// Random UTF-8 text (ASCII and Chinese) of up to `maxCharacters` characters.
std::string RandomText(std::mt19937& random, size_t maxCharacters);

}  // namespace Corvane::Soak
