#pragma once

#include <cstdint>

namespace Corvane {

/// Turns on the delay sender of a connection, which gathers small sends into larger writes.
struct DelaySenderOption {
  static constexpr int32_t kDefaultQueueLength = 10485760;
  static constexpr int32_t kDefaultDelayLength = 524288;

  /// The most bytes waiting in the send queue.
  int32_t QueueLength = kDefaultQueueLength;
  /// The size of the buffer in which queued sends are gathered.
  int32_t DelayLength = kDefaultDelayLength;
};

}  // namespace Corvane
