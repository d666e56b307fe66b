#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <corvane/sockets/adapters/UdpDataHandlingAdapter.h>

namespace Corvane {

/// Drives a UDP adapter against itself without a network: every datagram it emits is queued and
/// fed back into its receive side, with no endpoint, by `multiThread` loops on pool threads, so
/// that large messages and concurrent reassembly can be tested without losing datagrams in socket
/// buffers. The tester takes over the adapter's callbacks. Safe to use from any thread.
class UdpDataAdapterTester {
 public:
  using ReceivedHandler = std::function<void(ByteBlock* block, IRequestInfo* request)>;
  static constexpr int64_t kQueueLength = int64_t{10} * 1024 * 1024;

  /// Wires the tester to `adapter` and starts the loops. `receivedCallBack` (may be empty) sees each
  /// message before it is counted.
  static std::shared_ptr<UdpDataAdapterTester> CreateTester(
      const std::shared_ptr<UdpDataHandlingAdapter>& adapter, int32_t multiThread,
      ReceivedHandler receivedCallBack = {});
  /// Disposes the tester.
  ~UdpDataAdapterTester();
  UdpDataAdapterTester(const UdpDataAdapterTester&) = delete;
  UdpDataAdapterTester& operator=(const UdpDataAdapterTester&) = delete;

  /// Sends `buffer` `testCount` times through the adapter on a pool task (which owns a copy of the
  /// bytes), then waits until `expectedCount` messages have come out. Returns the time taken;
  /// TimeoutException "操作超时" after `timeout`; rethrows a failure of the sends.
  std::chrono::steady_clock::duration Run(std::span<const uint8_t> buffer, int32_t testCount,
                                          int32_t expectedCount, std::chrono::milliseconds timeout);
  /// Ends the loops, waits until none of them is inside the adapter (unless called from one) and
  /// wakes every waiter; no callback runs afterwards.
  void Dispose();

 private:
  struct State;
  explicit UdpDataAdapterTester(std::shared_ptr<State> state);

  std::shared_ptr<State> m_state;
};

}  // namespace Corvane
