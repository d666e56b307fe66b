/*
 * Chains queued sends through the worker pool, one pool job per send. Post starts a job only when
 * none is running; each job then starts the next one or clears Running. Both choices are made
 * under Mutex, so a new item is never left without a job.
 */
#include <corvane/sockets/internal/OrderedSends.h>

#include <deque>
#include <mutex>
#include <utility>

#include <corvane/core/WorkerPool.h>

namespace Corvane::detail {

struct OrderedSends::State : std::enable_shared_from_this<State> {
  struct Item {
    std::function<void()> Send;
    TaskSource<void> Done;
  };

  void RunNext() {
    Item item;
    {
      std::lock_guard lock(Mutex);
      item = std::move(Queue.front());
      Queue.pop_front();
    }
    std::exception_ptr failure;
    try {
      item.Send();
    } catch (...) {
      failure = std::current_exception();
    }
    item.Send = nullptr;  // releases what the send owned before anyone learns it is done
    {
      std::lock_guard lock(Mutex);
      if (Queue.empty()) {
        Running = false;
      } else {
        Start();
      }
    }
    // Completed outside the lock, since a continuation run from here may call Post, which takes
    // Mutex.
    if (failure) {
      item.Done.SetException(failure);
    } else {
      item.Done.SetResult();
    }
  }

  void Start() {
    // Holding self lets sends still queued run after the OrderedSends is gone.
    WorkerPool::Default().Post([self = shared_from_this()] { self->RunNext(); });
  }

  std::mutex Mutex;
  std::deque<Item> Queue;
  bool Running = false;
};

OrderedSends::OrderedSends() : m_state(std::make_shared<State>()) {}

Task<void> OrderedSends::Post(std::function<void()> send) {
  State::Item item{std::move(send), TaskSource<void>()};
  Task<void> task = item.Done.GetTask();
  std::lock_guard lock(m_state->Mutex);
  m_state->Queue.push_back(std::move(item));
  if (!m_state->Running) {
    m_state->Running = true;
    m_state->Start();
  }
  return task;
}

}  // namespace Corvane::detail
