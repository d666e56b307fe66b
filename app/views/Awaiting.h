#pragma once
// Awaitables whose coroutine resumes on the UI thread only while a context object lives. A view's
// sequence suspended in one of them simply never resumes once its view is gone, so nothing runs
// on a destroyed view.

#include <chrono>
#include <coroutine>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

namespace Castwell {

/// Waits `delay` on a timer; resumes only while `context` lives.
inline auto Delay(QObject& context, std::chrono::milliseconds delay) {
  struct Awaiter {
    QObject& Context;
    std::chrono::milliseconds Wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
      QTimer::singleShot(Wait, &Context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
  };
  return Awaiter{context, delay};
}

/// Waits for `future`; resumes only while `context` lives.
template <class T>
auto Finished(QObject& context, QFuture<T> future) {
  struct Awaiter {
    QObject& Context;
    QFuture<T> Future;
    bool await_ready() const noexcept { return Future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
      auto* watcher = new QFutureWatcher<T>(&Context);
      QObject::connect(watcher, &QFutureWatcherBase::finished, &Context, [watcher, handle] {
        watcher->deleteLater();
        handle.resume();
      });
      watcher->setFuture(Future);
    }
    T await_resume() { return Future.result(); }
  };
  return Awaiter{context, std::move(future)};
}

}  // namespace Castwell
