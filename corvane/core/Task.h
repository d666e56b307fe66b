#pragma once
// Task<T>: the result of work that finishes later. A task is a shared handle: copies see the same
// result, and dropping every handle neither blocks nor cancels the work. A task is also a coroutine
// type, and can be awaited from one; an awaiting coroutine resumes on the thread that completes it.

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>

namespace Corvane {

template <class T = void>
class Task;

namespace detail {

template <class T>
using TaskStored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
class TaskState {
 public:
  using Stored = TaskStored<T>;

  /// Stores the value and runs the continuations; false when the task had already completed.
  bool SetValue(Stored value) {
    std::unique_lock lock(m_mutex);
    if (m_done) return false;
    m_value.emplace(std::move(value));
    return Finish(lock);
  }

  bool SetException(std::exception_ptr error) {
    std::unique_lock lock(m_mutex);
    if (m_done) return false;
    m_error = std::move(error);
    return Finish(lock);
  }

  bool IsCompleted() const {
    std::lock_guard lock(m_mutex);
    return m_done;
  }

  void Wait() const {
    std::unique_lock lock(m_mutex);
    if (m_done) return;
    BlockingScope blocking;
    m_changed.wait(lock, [&] { return m_done; });
  }

  template <class Rep, class Period>
  bool WaitFor(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(m_mutex);
    if (m_done) return true;
    BlockingScope blocking;
    return m_changed.wait_for(lock, timeout, [&] { return m_done; });
  }

  std::exception_ptr Error() const {
    Wait();
    return m_error;
  }

  const Stored& Value() const {
    Wait();
    if (m_error) std::rethrow_exception(m_error);
    return *m_value;  // NOLINT(bugprone-unchecked-optional-access): done without an error means a value
  }

  Stored TakeValue() {
    Wait();
    if (m_error) std::rethrow_exception(m_error);
    return std::move(*m_value);
  }

  /// Runs `continuation` once the task completes: at once on this thread when it already has.
  void OnCompleted(std::function<void()> continuation) {
    {
      std::lock_guard lock(m_mutex);
      if (!m_done) {
        m_continuations.push_back(std::move(continuation));
        return;
      }
    }
    continuation();
  }

 private:
  bool Finish(std::unique_lock<std::mutex>& lock) {
    m_done = true;
    auto continuations = std::move(m_continuations);
    m_continuations.clear();
    lock.unlock();
    m_changed.notify_all();
    for (auto& continuation : continuations) continuation();
    return true;
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_done = false;
  std::optional<Stored> m_value;
  std::exception_ptr m_error;
  std::vector<std::function<void()>> m_continuations;
};

template <class T>
struct TaskPromise;

}  // namespace detail

/// The producing side of a Task: completes it exactly once; later completions are ignored.
template <class T = void>
class TaskSource {
 public:
  TaskSource() : m_state(std::make_shared<detail::TaskState<T>>()) {}

  Task<T> GetTask() const;

  // Each completion holds the state until it has woken the waiters: a woken waiter may drop the
  // last other handle, this source included, at once.
  template <class U = T>
  requires(!std::is_void_v<U>) bool SetResult(U value) const {
    auto state = m_state;
    return state->SetValue(std::move(value));
  }
  template <class U = T>
  requires std::is_void_v<U>
  bool SetResult() const {
    auto state = m_state;
    return state->SetValue({});
  }
  bool SetException(std::exception_ptr error) const {
    auto state = m_state;
    return state->SetException(std::move(error));
  }

 private:
  std::shared_ptr<detail::TaskState<T>> m_state;
};

template <class T>
class Task {
 public:
  using ValueType = T;
  using promise_type = detail::TaskPromise<T>;

  /// An empty handle; only assignment and IsValid() may be used on it.
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : m_state(std::move(state)) {}

  template <class U = T>
  requires(!std::is_void_v<U>) static Task FromResult(U value) {
    TaskSource<T> source;
    source.SetResult(std::move(value));
    return source.GetTask();
  }
  static Task FromException(std::exception_ptr error) {
    TaskSource<T> source;
    source.SetException(std::move(error));
    return source.GetTask();
  }

  bool IsValid() const noexcept { return m_state != nullptr; }
  bool IsCompleted() const { return m_state->IsCompleted(); }
  bool IsFaulted() const { return IsCompleted() && m_state->Error() != nullptr; }

  /// Blocks until the task completes; never throws the task's failure.
  void Wait() const { m_state->Wait(); }
  /// Blocks at most `timeout`; true when the task completed.
  template <class Rep, class Period>
  bool WaitFor(std::chrono::duration<Rep, Period> timeout) const {
    return m_state->WaitFor(timeout);
  }

  /// Waits and returns the result (a copy; a move-only result is moved out, once), or rethrows
  /// the task's failure.
  T Get() const {
    if constexpr (std::is_void_v<T>) {
      m_state->Value();
    } else if constexpr (std::is_copy_constructible_v<T>) {
      return m_state->Value();
    } else {
      return m_state->TakeValue();
    }
  }

  /// The failure, or null when the task succeeded. Waits for completion.
  std::exception_ptr Exception() const { return m_state->Error(); }

  /// Runs `continuation` when the task completes, on the completing thread (or at once).
  void OnCompleted(std::function<void()> continuation) const {
    m_state->OnCompleted(std::move(continuation));
  }

  // Awaiting a task from a coroutine.
  bool await_ready() const { return m_state->IsCompleted(); }
  void await_suspend(std::coroutine_handle<> handle) const {
    m_state->OnCompleted([handle] { handle.resume(); });
  }
  T await_resume() const { return Get(); }

 private:
  std::shared_ptr<detail::TaskState<T>> m_state;
};

template <class T>
Task<T> TaskSource<T>::GetTask() const {
  return Task<T>(m_state);
}

/// A task that has already completed successfully.
inline Task<void> CompletedTask() {
  // Never destroyed: a pool thread may still hand it out while the process exits.
  static const Task<void>* const completed = [] {
    TaskSource<void> source;
    source.SetResult();
    return new Task<void>(source.GetTask());
  }();
  return *completed;
}

namespace detail {

// Coroutines returning Task<T> start at once on the caller's thread and run until their first
// suspension; the frame frees itself when the body ends.
template <class T>
struct TaskPromiseBase {
  TaskSource<T> source;
  Task<T> get_return_object() { return source.GetTask(); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { source.SetException(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  void return_value(T value) { this->source.SetResult(std::move(value)); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  void return_void() { this->source.SetResult(); }
};

}  // namespace detail

/// Completes `source` with what `work` returns or throws.
template <class T, class F>
void CompleteFrom(const TaskSource<T>& source, F& work) {
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      source.SetResult();
    } else {
      source.SetResult(work());
    }
  } catch (...) {
    source.SetException(std::current_exception());
  }
}

}  // namespace Corvane
