#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

/// A queue that drains itself: as soon as an item arrives and no drain runs, a drain starts on the
/// worker pool and hands every item, in order, to OnDequeue (an item that finds no OnDequeue set is
/// dropped). What OnDequeue throws goes to OnError, and the drain goes on. One drain at a time, never
/// on the producer's thread. Dispose drops the queued items; a running drain ends after its current
/// item, and later items are dropped. Safe to use from any thread.
template <class T>
class TriggerQueue final : public DisposableObject {
 public:
  using DequeueHandler = std::function<void(T)>;
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  TriggerQueue() = default;
  ~TriggerQueue() override { m_shared->Close(); }

  void Enqueue(T data) {
    if (m_shared->Add(std::move(data))) {
      WorkerPool::Default().Post([shared = m_shared] { shared->Drain(); });
    }
  }

  DequeueHandler OnDequeue() const { return *m_shared->Get(&Shared::onDequeue); }
  void SetOnDequeue(DequeueHandler handler) { m_shared->Set(&Shared::onDequeue, std::move(handler)); }
  ErrorHandler OnError() const { return *m_shared->Get(&Shared::onError); }
  void SetOnError(ErrorHandler handler) { m_shared->Set(&Shared::onError, std::move(handler)); }

  /// True while a drain runs.
  bool Sending() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->sending;
  }

  using DisposableObject::Dispose;

 protected:
  void Dispose(bool disposing) override {
    m_shared->Close();
    DisposableObject::Dispose(disposing);
  }

 private:
  // Shared with a running drain, which may outlive the queue object by its current item.
  struct Shared {
    std::mutex mutex;
    std::deque<T> items;
    bool sending = false;
    bool closed = false;
    // Handlers are swapped whole, so a drain can call one without holding the lock.
    std::shared_ptr<const DequeueHandler> onDequeue = std::make_shared<const DequeueHandler>();
    std::shared_ptr<const ErrorHandler> onError = std::make_shared<const ErrorHandler>();

    template <class H>
    std::shared_ptr<const H> Get(std::shared_ptr<const H> Shared::*handler) {
      std::lock_guard lock(mutex);
      return this->*handler;
    }
    template <class H>
    void Set(std::shared_ptr<const H> Shared::*handler, H value) {
      auto replacement = std::make_shared<const H>(std::move(value));
      std::lock_guard lock(mutex);
      (this->*handler).swap(replacement);
    }

    /// Appends; true when the caller must start the drain.
    bool Add(T data) {
      std::lock_guard lock(mutex);
      if (closed) return false;
      items.push_back(std::move(data));
      if (sending) return false;
      sending = true;
      return true;
    }

    // Finding the queue empty and clearing `sending` happen under one lock, so an item added at
    // that moment starts a drain of its own and none is left behind.
    void Drain() {
      while (true) {
        std::optional<T> item;
        std::shared_ptr<const DequeueHandler> dequeue;
        std::shared_ptr<const ErrorHandler> error;
        {
          std::lock_guard lock(mutex);
          if (items.empty()) {
            sending = false;
            return;
          }
          item.emplace(std::move(items.front()));
          items.pop_front();
          dequeue = onDequeue;
          error = onError;
        }
        Deliver(*dequeue, *error, std::move(*item));
      }
    }

    static void Deliver(const DequeueHandler& dequeue, const ErrorHandler& error, T item) {
      if (!dequeue) return;
      try {
        dequeue(std::move(item));
      } catch (...) {
        try {
          if (error) error(std::current_exception());
        } catch (...) {
          // A failing error handler must not stop the drain.
        }
      }
    }

    void Close() {
      std::deque<T> dropped;
      std::lock_guard lock(mutex);
      closed = true;
      dropped.swap(items);
    }
  };

  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace Corvane
