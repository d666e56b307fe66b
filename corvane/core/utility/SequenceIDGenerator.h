#pragma once

#include <cstdint>

namespace Corvane {

/// Hands out 64-bit identifiers: milliseconds since Epoch in the high bits, then the 4-bit worker
/// id, then a 10-bit sequence. All generators of the process share one sequence and one last
/// timestamp under one lock, so no two identifiers of the process are equal, whatever the worker
/// ids. The clock is the wall time read once per process, advanced by the steady clock, so it never
/// goes back. More than 1024 identifiers in one millisecond wait for the next. Thread-safe.
class SequenceIDGenerator {
 public:
  static constexpr int SequenceBits = 10;
  static constexpr int64_t SequenceMask = (int64_t{1} << SequenceBits) - 1;
  static constexpr int WorkerIdBits = 4;
  static constexpr int WorkerIdShift = SequenceBits;
  static constexpr int TimestampLeftShift = SequenceBits + WorkerIdBits;
  /// 2020-01-01 00:00:00 UTC in milliseconds since 1970.
  static constexpr int64_t Epoch = 1'577'836'800'000;

  static constexpr int64_t MaxWorkerId() { return (int64_t{1} << WorkerIdBits) - 1; }

  /// ArgumentOutOfRangeException for a worker id below 0 or above MaxWorkerId().
  explicit SequenceIDGenerator(int64_t workerId);

  int64_t WorkerId() const { return m_workerId; }
  int64_t NextID();

 private:
  int64_t m_workerId;
};

}  // namespace Corvane
