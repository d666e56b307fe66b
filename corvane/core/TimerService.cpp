#include <corvane/core/TimerService.h>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

TimerService::TimerService() : m_thread([this] { ClockLoop(); }) {}

TimerService::~TimerService() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

TimerService& TimerService::Default() {
  static auto* service = new TimerService();
  return *service;
}

TimerService::Id TimerService::Schedule(Clock::duration delay, std::function<void()> action) {
  return ScheduleAt(Clock::now() + delay, std::move(action));
}

TimerService::Id TimerService::ScheduleAt(Clock::time_point due, std::function<void()> action) {
  std::lock_guard lock(m_mutex);
  Id id = m_nextId++;
  bool first = m_pending.empty() || due < m_pending.begin()->first.due;
  m_pending.emplace(Key{due, id}, std::move(action));
  m_dueById.emplace(id, due);
  if (first) m_changed.notify_one();
  return id;
}

bool TimerService::Cancel(Id id) {
  std::lock_guard lock(m_mutex);
  auto found = m_dueById.find(id);
  if (found == m_dueById.end()) return false;
  m_pending.erase(Key{found->second, id});
  m_dueById.erase(found);
  return true;
}

void TimerService::ClockLoop() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    if (m_pending.empty()) {
      m_changed.wait(lock);
      continue;
    }
    auto next = m_pending.begin();
    if (next->first.due > Clock::now()) {
      // A copy: Cancel may free the entry while this thread waits.
      Clock::time_point due = next->first.due;
      m_changed.wait_until(lock, due);
      continue;
    }
    auto action = std::move(next->second);
    m_dueById.erase(next->first.id);
    m_pending.erase(next);
    lock.unlock();
    WorkerPool::Default().Post(std::move(action));
    lock.lock();
  }
}

}  // namespace Corvane
