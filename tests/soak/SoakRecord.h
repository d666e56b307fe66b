#pragma once
// What a soak run keeps: a tally of every operation's outcomes and of the faults found, and a
// watchdog that ends the process, naming the operation, when one outlives its deadline.
//
// Threads: both are safe to use from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Corvane::Soak {

using Clock = std::chrono::steady_clock;

/// Counts, per operation name, the outcomes that were right and the failures the strain explains
/// (a reset connection, a stalled peer, a time-out); and the faults: wrong answers, damaged files
/// reported whole, a service that stopped answering. Each fault is printed as it is found.
class Tally {
 public:
  static constexpr size_t kShownFailureTexts = 6;

  void Ok(const std::string& operation);
  void Failed(const std::string& operation, const std::string& why);
  void Fault(const std::string& operation, const std::string& what);

  int64_t Faults() const;
  int64_t OkCount(const std::string& operation) const;
  /// One line per operation, then the commonest failure texts.
  void Print(std::FILE* out) const;

 private:
  struct Counts {
    int64_t Ok = 0;
    int64_t Failed = 0;
    int64_t Faults = 0;
  };
  mutable std::mutex m_mutex;
  std::map<std::string, Counts> m_counts;
  std::map<std::string, int64_t> m_failureTexts;
  int64_t m_faults = 0;
};

/// Aborts the process with a message naming the operation when an operation is still running
/// past its deadline. An operation is watched for the life of a Scope.
class Watchdog {
 public:
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  class Scope {
   public:
    Scope(Watchdog& watchdog, std::string operation, Clock::duration limit);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Watchdog& m_watchdog;
    uint64_t m_id;
  };

 private:
  struct Entry {
    std::string Operation;
    Clock::time_point Start;
    Clock::time_point Deadline;
  };

  uint64_t Add(std::string operation, Clock::duration limit);
  void Remove(uint64_t id);
  void Watch();
  [[noreturn]] static void Abort(const Entry& entry);

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint64_t, Entry> m_entries;
  uint64_t m_next = 0;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace Corvane::Soak
