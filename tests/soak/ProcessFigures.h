#pragma once
// The process's open descriptors and threads, as /proc shows them.

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace Corvane::Soak {

inline int64_t CountEntries(const char* folder) {
  std::error_code error;
  int64_t count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    ++count;
  return count;
}

/// Counts the iterator's own descriptor as well, the same way every time.
inline int64_t OpenDescriptors() {
  return CountEntries("/proc/self/fd");
}

inline int64_t Threads() {
  return CountEntries("/proc/self/task");
}

}  // namespace Corvane::Soak
