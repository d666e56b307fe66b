#include "SoakRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Corvane::Soak {

void Tally::Ok(const std::string& operation) {
  std::lock_guard lock(m_mutex);
  ++m_counts[operation].Ok;
}

void Tally::Failed(const std::string& operation, const std::string& why) {
  std::lock_guard lock(m_mutex);
  ++m_counts[operation].Failed;
  ++m_failureTexts[operation + ": " + why];
}

void Tally::Fault(const std::string& operation, const std::string& what) {
  std::fprintf(stderr, "corvane-soak: FAULT in %s: %s\n", operation.c_str(), what.c_str());
  std::lock_guard lock(m_mutex);
  ++m_counts[operation].Faults;
  ++m_faults;
}

int64_t Tally::Faults() const {
  std::lock_guard lock(m_mutex);
  return m_faults;
}

int64_t Tally::OkCount(const std::string& operation) const {
  std::lock_guard lock(m_mutex);
  auto found = m_counts.find(operation);
  return found == m_counts.end() ? 0 : found->second.Ok;
}

void Tally::Print(std::FILE* out) const {
  std::lock_guard lock(m_mutex);
  std::fprintf(out, "  %-44s %10s %10s %7s\n", "operation", "ok", "failed", "faults");
  for (const auto& [operation, counts] : m_counts)
    std::fprintf(out, "  %-44s %10lld %10lld %7lld\n", operation.c_str(), static_cast<long long>(counts.Ok),
                 static_cast<long long>(counts.Failed), static_cast<long long>(counts.Faults));
  std::vector<std::pair<std::string, int64_t>> texts(m_failureTexts.begin(), m_failureTexts.end());
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (texts.size() > kShownFailureTexts) texts.resize(kShownFailureTexts);
  if (!texts.empty()) std::fprintf(out, "  commonest failures:\n");
  for (const auto& [text, count] : texts)
    std::fprintf(out, "    %8lld  %s\n", static_cast<long long>(count), text.c_str());
}

Watchdog::Watchdog() : m_thread([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

Watchdog::Scope::Scope(Watchdog& watchdog, std::string operation, Clock::duration limit)
    : m_watchdog(watchdog), m_id(watchdog.Add(std::move(operation), limit)) {}

Watchdog::Scope::~Scope() {
  m_watchdog.Remove(m_id);
}

uint64_t Watchdog::Add(std::string operation, Clock::duration limit) {
  const auto now = Clock::now();
  std::lock_guard lock(m_mutex);
  const uint64_t id = m_next++;
  m_entries.emplace(id, Entry{std::move(operation), now, now + limit});
  return id;
}

void Watchdog::Remove(uint64_t id) {
  std::lock_guard lock(m_mutex);
  m_entries.erase(id);
}

void Watchdog::Watch() {
  // Every entry's limit is long next to this period, so looking this often is exact enough.
  constexpr auto kLookPeriod = std::chrono::milliseconds(200);
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    m_changed.wait_for(lock, kLookPeriod, [this] { return m_stopping; });
    const auto now = Clock::now();
    for (const auto& [id, entry] : m_entries)
      if (now > entry.Deadline) Abort(entry);
  }
}

void Watchdog::Abort(const Entry& entry) {
  const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - entry.Start);
  std::fprintf(stderr, "corvane-soak: HANG: %s has run for %lld ms, past its deadline; aborting\n",
               entry.Operation.c_str(), static_cast<long long>(ran.count()));
  std::fflush(stderr);
  std::abort();
}

}  // namespace Corvane::Soak
