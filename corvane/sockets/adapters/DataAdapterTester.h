#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// Drives a TCP adapter against itself without a network: the framed bytes it sends are queued,
/// cut again into blocks of `bufferLength` bytes (so that frames are split and joined as on a real
/// connection) and fed to its receive side, in order, by one loop on a pool thread. The tester takes
/// over the adapter's callbacks. Safe to use from any thread.
class DataAdapterTester {
 public:
  using ReceivedHandler = DataHandlingAdapter::ReceivedHandler;
  /// The most blocks fed in one turn of the loop.
  static constexpr size_t kMaxBlocksPerTurn = 10;

  /// Wires the tester to `adapter` and starts the loop. `receivedCallBack` (may be empty) sees each
  /// packet before it is counted. ArgumentOutOfRangeException for a `bufferLength` below 1.
  static std::shared_ptr<DataAdapterTester> CreateTester(const std::shared_ptr<DataHandlingAdapter>& adapter,
                                                         int32_t bufferLength,
                                                         ReceivedHandler receivedCallBack = {});
  /// Disposes the tester.
  ~DataAdapterTester();
  DataAdapterTester(const DataAdapterTester&) = delete;
  DataAdapterTester& operator=(const DataAdapterTester&) = delete;

  /// Sends `buffer` `testCount` times through the adapter on a pool task (which owns a copy of the
  /// bytes), then waits until `expectedCount` packets have come out. Returns the time taken;
  /// TimeoutException "操作超时" after `timeout`; rethrows a failure of the sends.
  std::chrono::steady_clock::duration Run(std::span<const uint8_t> buffer, int32_t testCount,
                                          int32_t expectedCount, std::chrono::milliseconds timeout);
  /// Ends the loop, waits until it is no longer inside the adapter (unless called from it) and
  /// wakes every waiter; no callback runs afterwards.
  void Dispose();

 private:
  struct State;
  explicit DataAdapterTester(std::shared_ptr<State> state);

  std::shared_ptr<State> m_state;
};

}  // namespace Corvane
