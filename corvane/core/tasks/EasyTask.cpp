#include <corvane/core/tasks/EasyTask.h>

#include <mutex>

#include <corvane/core/TimerService.h>

namespace Corvane {

namespace {

struct SharedCompletedTask {
  std::mutex mutex;
  Task<void> task = Corvane::CompletedTask();
};

SharedCompletedTask& Completed() {
  static auto* shared = new SharedCompletedTask();
  return *shared;
}

}  // namespace

void EasyTask::DelayRun(std::chrono::milliseconds delay, std::function<void()> action) {
  TimerService::Default().Schedule(delay, [action = std::move(action)] {
    if (!action) return;
    try {
      action();
    } catch (...) {
      // A delayed action has no caller to report to; its failure must not end the process.
    }
  });
}

Task<void> EasyTask::CompletedTask() {
  auto& shared = Completed();
  std::lock_guard lock(shared.mutex);
  return shared.task;
}

void EasyTask::SetCompletedTask(Task<void> task) {
  auto& shared = Completed();
  std::lock_guard lock(shared.mutex);
  shared.task = std::move(task);
}

}  // namespace Corvane
