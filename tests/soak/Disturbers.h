#pragma once
// The disturbances of a soak run, each a loop for a thread of its own until the strain's end:
// breaking links of the relays and closing clients, sending rubbish to every service, and
// readers that stall. Each counts what it did in the tally.

#include <atomic>
#include <cstdint>

#include "FaultyRelay.h"
#include "Strain.h"

namespace Corvane::Soak {

/// The most descriptors and threads the process had, as the breaker saw them.
struct Peaks {
  std::atomic<int64_t> Descriptors{0};
  std::atomic<int64_t> Threads{0};
};

/// Now and then resets, closes or stalls a random link of one of the relays, or closes a random
/// client of the loads; notes the peaks meanwhile.
void RunBreaker(Strain& strain, FaultyRelay& rpcRelay, FaultyRelay& httpRelay, Peaks& peaks, uint32_t seed);
/// Sends rubbish to the RPC, HTTP and WebSocket services in turn, on fresh connections.
void RunRubbish(Strain& strain, uint32_t seed);
/// Opens HTTP and WebSocket readers that send echo requests and stop reading for a while.
void RunStaller(Strain& strain, uint32_t seed);

}  // namespace Corvane::Soak
