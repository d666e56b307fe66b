#include "Disturbers.h"

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "ProcessFigures.h"
#include "RawPeers.h"

namespace Corvane::Soak {

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr int kMinBreakPause = 20, kMaxBreakPause = 200;
constexpr int kMinStall = 300, kMaxStall = 2500;
constexpr int kMinRubbishPause = 2, kMaxRubbishPause = 40;
constexpr int kMinReaderHold = 300, kMaxReaderHold = 2500;
constexpr int kMinStallerPause = 50, kMaxStallerPause = 500;

Ms PickMs(std::mt19937& random, int low, int high) {
  return Ms(std::uniform_int_distribution<int>(low, high)(random));
}

void NotePeaks(Peaks& peaks) {
  const int64_t descriptors = OpenDescriptors(), threads = Threads();
  for (auto [peak, now] : {std::pair{&peaks.Descriptors, descriptors}, std::pair{&peaks.Threads, threads}}) {
    int64_t seen = peak->load();
    while (now > seen && !peak->compare_exchange_weak(seen, now)) {
    }
  }
}

void BreakLink(Strain& strain, FaultyRelay& relay, const std::string& which, std::mt19937& random) {
  static constexpr FaultyRelay::Fault kFaults[] = {FaultyRelay::Fault::Reset, FaultyRelay::Fault::Close,
                                                   FaultyRelay::Fault::Stall};
  static constexpr const char* kNames[] = {"reset", "close", "stall"};
  const size_t fault = random() % 3;
  if (relay.Break(kFaults[fault], random(), PickMs(random, kMinStall, kMaxStall)))
    strain.Counts.Ok("break." + which + "." + kNames[fault]);
}

}  // namespace

void RunBreaker(Strain& strain, FaultyRelay& rpcRelay, FaultyRelay& httpRelay, Peaks& peaks, uint32_t seed) {
  std::mt19937 random(seed);
  while (strain.TimeLeft()) {
    NotePeaks(peaks);
    switch (random() % 3) {
      case 0:
        BreakLink(strain, rpcRelay, "rpc", random);
        break;
      case 1:
        BreakLink(strain, httpRelay, "http", random);
        break;
      default:
        if (strain.Clients.CloseOne(random)) strain.Counts.Ok("break.client.close");
        break;
    }
    // The pause is the disturbance's rhythm, not a wait for something to happen.
    std::this_thread::sleep_for(PickMs(random, kMinBreakPause, kMaxBreakPause));
  }
}

void RunRubbish(Strain& strain, uint32_t seed) {
  std::mt19937 random(seed);
  for (int64_t i = 0; i < kMaxOperationsPerLoad && strain.TimeLeft(); ++i) {
    const auto target = static_cast<Target>(i % 3);
    const int port = target == Target::Rpc ? strain.RpcPort : strain.HttpPort;
    Watchdog::Scope watched(strain.Watch, "rubbish to port " + std::to_string(port),
                            kOperationTimeout + kHangMargin);
    strain.Counts.Ok("rubbish." + SendRubbish(target, port, random));
    std::this_thread::sleep_for(PickMs(random, kMinRubbishPause, kMaxRubbishPause));
  }
}

void RunStaller(Strain& strain, uint32_t seed) {
  std::mt19937 random(seed);
  for (int64_t i = 0; i < kMaxOperationsPerLoad && strain.TimeLeft(); ++i) {
    const auto target = i % 2 == 0 ? Target::Http : Target::WebSocket;
    const std::string name = target == Target::Http ? "stall.http-reader" : "stall.ws-reader";
    const Ms hold = PickMs(random, kMinReaderHold, kMaxReaderHold);
    Watchdog::Scope watched(strain.Watch, name, hold + kOperationTimeout + kHangMargin);
    if (StallAsReader(target, strain.HttpPort, hold, random) > 0) {
      strain.Counts.Ok(name);
    } else {
      strain.Counts.Failed(name, "could not start");
    }
    std::this_thread::sleep_for(PickMs(random, kMinStallerPause, kMaxStallerPause));
  }
}

}  // namespace Corvane::Soak
