#pragma once
// The asynchronous sends of one connection (internal to the socket layer).

#include <functional>
#include <memory>

#include <corvane/core/Task.h>

namespace Corvane::detail {

/// Runs the sends posted to it on the worker pool one at a time, in the order of the posts; each
/// post gets the task of its own send. No thread works for it while nothing is queued. A send's
/// task completes only once the next send has been handed on, so a continuation that waits for a
/// later send cannot stall the queue. Safe to use from any thread.
class OrderedSends {
 public:
  OrderedSends();

  /// Queues `send`, which owns what it needs.
  Task<void> Post(std::function<void()> send);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace Corvane::detail
