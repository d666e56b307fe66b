/*
 * Builds each identifier from a process-wide clock, the generator's worker id and a shared
 * counter, all under one mutex. NextID reads the clock, then advances the counter within the same
 * millisecond or restarts it in a new one, and stores the timestamp that the next call compares
 * with.
 */
#include <corvane/core/utility/SequenceIDGenerator.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

// Milliseconds since 1970: the wall clock read once, advanced by the steady clock, so the count
// neither wraps nor goes back when the wall clock is set.
class MillisecondClock {
 public:
  MillisecondClock()
      : m_wallAtStart(
            std::chrono::duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()),
        m_steadyAtStart(steady_clock::now()) {}

  int64_t Now() const {
    return m_wallAtStart +
           std::chrono::duration_cast<milliseconds>(steady_clock::now() - m_steadyAtStart).count();
  }

  /// Returns the first reading after `timestamp`.
  int64_t WaitPast(int64_t timestamp) const {
    int64_t now = Now();
    while (now <= timestamp) {
      // Converts the target back to steady time: with a wall start of 1000 and a timestamp of
      // 1005, it wakes 6 ms after the start, when Now() gives 1006.
      std::this_thread::sleep_until(m_steadyAtStart + milliseconds(timestamp + 1 - m_wallAtStart));
      now = Now();
    }
    return now;
  }

 private:
  int64_t m_wallAtStart;
  steady_clock::time_point m_steadyAtStart;
};

struct SharedSequence {
  std::mutex Mutex;
  MillisecondClock Clock;
  int64_t Sequence = 0;
  int64_t LastTimestamp = -1;
};

SharedSequence& Shared() {
  static auto* shared = new SharedSequence;  // never destroyed: generators may run during exit
  return *shared;
}

}  // namespace

SequenceIDGenerator::SequenceIDGenerator(int64_t workerId) : m_workerId(workerId) {
  if (workerId < 0 || workerId > MaxWorkerId()) {
    throw ArgumentOutOfRangeException(
        Format("worker Id can't be greater than {0} or less than 0 ", {MaxWorkerId()}), "workerId");
  }
}

int64_t SequenceIDGenerator::NextID() {
  SharedSequence& shared = Shared();
  std::lock_guard lock(shared.Mutex);
  int64_t timestamp = shared.Clock.Now();
  if (timestamp < shared.LastTimestamp) {
    throw InvalidOperationException(
        Format("Clock moved backwards.  Refusing to generate id for {0} milliseconds",
               {shared.LastTimestamp - timestamp}));
  }
  if (timestamp == shared.LastTimestamp) {
    shared.Sequence = (shared.Sequence + 1) & SequenceMask;
    // After 1023 the mask brings the counter back to 0, so this millisecond is used up. The wait
    // keeps the mutex, and other callers queue behind it.
    if (shared.Sequence == 0) timestamp = shared.Clock.WaitPast(shared.LastTimestamp);
  } else {
    shared.Sequence = 0;
  }
  shared.LastTimestamp = timestamp;
  // The fields cannot overlap, since the constructor bounds the worker id and the mask bounds the
  // counter. 5 ms after Epoch, worker 3 and sequence 2 give 81920 + 3072 + 2 = 84994.
  const uint64_t id = (static_cast<uint64_t>(timestamp - Epoch) << TimestampLeftShift) |
                      (static_cast<uint64_t>(m_workerId) << WorkerIdShift) |
                      static_cast<uint64_t>(shared.Sequence);
  return static_cast<int64_t>(id);
}

}  // namespace Corvane
