#pragma once

#include <algorithm>
#include <chrono>

namespace Corvane {

/// The longest single wait of the framework's own waits. A longer time-out (such as
/// milliseconds::max() meant as "for ever") is cut to it, since adding it to the clock would
/// overflow and end the wait at once.
inline constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365);

/// `timeout` held between 0 and kLongestWait.
constexpr std::chrono::milliseconds BoundedWait(std::chrono::milliseconds timeout) {
  return std::clamp(timeout, std::chrono::milliseconds::zero(), kLongestWait);
}

}  // namespace Corvane
