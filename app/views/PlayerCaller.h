#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <corvane/sockets/NotConnectedException.h>

#include "views/Awaiting.h"

namespace Castwell {

/// How one call to the player ended: its value, or the failure's message. `CutOff` marks a call
/// that ended because the connection did, which the disconnect toast reports on its own.
template <class T>
struct CallOutcome {
  std::optional<T> Value;
  std::string Error;
  bool CutOff = false;

  bool Ok() const { return Error.empty() && !CutOff; }
};

template <>
struct CallOutcome<void> {
  std::string Error;
  bool CutOff = false;

  bool Ok() const { return Error.empty() && !CutOff; }
};

/// Runs blocking work for the views on one thread of its own, one job at a time in the order
/// given, so the UI thread never waits for a player and the player sees the calls in order.
/// A job never throws out of it: every failure comes back in its outcome.
class PlayerCaller {
 public:
  PlayerCaller() { m_pool.setMaxThreadCount(1); }
  ~PlayerCaller() { m_pool.waitForDone(); }
  PlayerCaller(const PlayerCaller&) = delete;
  PlayerCaller& operator=(const PlayerCaller&) = delete;

  /// Runs `job` after the jobs before it; the awaiting coroutine resumes on the UI thread while
  /// `context` (the calling view) lives.
  template <class T>
  QCoro::Task<CallOutcome<T>> Run(QObject& context, std::function<T()> job) {
    QFuture<CallOutcome<T>> future = QtConcurrent::run(&m_pool, [job = std::move(job)] {
      CallOutcome<T> outcome;
      try {
        if constexpr (std::is_void_v<T>) {
          job();
        } else {
          outcome.Value = job();
        }
      } catch (const Corvane::NotConnectedException& error) {
        outcome.CutOff = true;
        outcome.Error = error.what();
      } catch (const std::exception& error) {
        outcome.Error = *error.what() ? error.what() : "未知错误";
      } catch (...) {
        outcome.Error = "未知错误";
      }
      return outcome;
    });
    co_return co_await Finished(context, std::move(future));
  }

 private:
  QThreadPool m_pool;
};

}  // namespace Castwell
