/*
 * Drives a repeated action as a small state machine under one mutex. Run moves None to Running and
 * enters RunPasses, which calls RunPass until the count is used up or the loop reads Disposed.
 * Pause, Resume and Dispose change the status and wake flag, which the loop reads in its waits.
 * The action runs with the mutex free, so it may call them itself.
 */
#include <corvane/core/tasks/LoopAction.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

using Status = RunStatus;

constexpr const char* kDisposedMessage = "无法利用已释放的资源";

}  // namespace

LoopAction::LoopAction(int32_t count, std::chrono::milliseconds interval, Action action)
    : m_interval(interval), m_loopCount(count), m_action(std::move(action)) {}

std::shared_ptr<LoopAction> LoopAction::Make(int32_t count, std::chrono::milliseconds interval,
                                             Action action) {
  return std::shared_ptr<LoopAction>(new LoopAction(count, interval, std::move(action)));
}

Status LoopAction::RunStatus() const {
  std::lock_guard lock(m_mutex);
  return m_status;
}

void LoopAction::Run() {
  {
    std::lock_guard lock(m_mutex);
    if (m_status != Status::None) return;
    m_status = Status::Running;
  }
  RunPasses();
}

Task<void> LoopAction::RunAsync() {
  return RunOnPool([self = shared_from_this()] { self->Run(); });
}

void LoopAction::Rerun() {
  Restart();
  Run();
}

Task<void> LoopAction::RerunAsync() {
  // Restarting before the work is queued makes a disposed loop throw at the call instead of
  // failing the task.
  Restart();
  return RunAsync();
}

void LoopAction::Restart() {
  std::lock_guard lock(m_mutex);
  if (m_status == Status::Disposed) throw ObjectDisposedException(kDisposedMessage);
  m_status = Status::None;
}

void LoopAction::RunPasses() {
  if (m_loopCount < 0) {
    while (RunPass()) {
    }
    return;
  }
  for (int32_t pass = 1; pass <= m_loopCount; ++pass) {
    const bool disposed = !RunPass();
    // Leaving before `disposed` is read lets the last pass reach Completed; a count of 0 gets
    // there without any pass.
    if (pass == m_loopCount) break;
    if (disposed) return;
  }
  std::lock_guard lock(m_mutex);
  m_status = Status::Completed;
}

bool LoopAction::RunPass() {
  if (m_action) m_action(*this);
  m_executedCount.fetch_add(1, std::memory_order_acq_rel);

  std::unique_lock lock(m_mutex);
  auto woken = [&] { return m_signal || m_status == Status::Disposed; };
  if (m_status == Status::Paused) {
    m_wake.wait(lock, woken);
    // Clearing the signal keeps the Resume that ended this hold from also cutting the interval
    // short: with 100 ms, the loop still waits up to 100 ms after it. A Resume that came while the
    // action ran skips this branch and ends the interval wait instead.
    m_signal = false;
  }
  m_wake.wait_for(lock, m_interval, woken);
  m_signal = false;
  return m_status != Status::Disposed;
}

void LoopAction::Pause() {
  std::lock_guard lock(m_mutex);
  if (m_status != Status::Running) return;
  m_signal = false;
  m_status = Status::Paused;
}

void LoopAction::Resume() {
  {
    std::lock_guard lock(m_mutex);
    if (m_status != Status::Paused) return;
    m_status = Status::Running;
    m_signal = true;
  }
  m_wake.notify_all();
}

void LoopAction::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_mutex);
    if (m_status == Status::Disposed) return;
    m_status = Status::Disposed;
  }
  m_wake.notify_all();
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
