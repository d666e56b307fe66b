#pragma once

#include <chrono>
#include <functional>

#include <corvane/core/tasks/EasyTask.h>

namespace Corvane {

/// Times one action on the steady clock.
class TimeMeasurer {
 public:
  /// How long `action` took; close to zero when it is empty. Its exception reaches the caller.
  static std::chrono::nanoseconds Run(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    if (action) action();
    return std::chrono::steady_clock::now() - start;
  }

  static Task<std::chrono::nanoseconds> RunAsync(std::function<void()> action) {
    return EasyTask::Run([action = std::move(action)] { return Run(action); });
  }
};

}  // namespace Corvane
