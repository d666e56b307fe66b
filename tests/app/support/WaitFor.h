#pragma once
// Waiting on a condition that another thread makes true.

#include <chrono>
#include <functional>
#include <thread>

namespace Castwell::Testing {

/// Polls `condition` until it holds or `timeout` has passed; returns its last value.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace Castwell::Testing
