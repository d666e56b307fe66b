#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include <corvane/core/waits/BoundedWait.h>

namespace Corvane {

/// Sleeps `duration` unless `stop` is requested first; false when it was, also when the request
/// came during the sleep. The token is asked again after the wait, since the standard library's
/// stoppable wait can report a stop that arrives at the moment it starts waiting as a time-out.
inline bool SleepUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, BoundedWait(duration), [&stop] { return stop.stop_requested(); });
  return !stop.stop_requested();
}

}  // namespace Corvane
