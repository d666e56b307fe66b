/*
 * Keeps a per-thread chain of open scopes; Post leaves work with the innermost one or, when none
 * is open, gives it to the worker pool.
 */
#include <corvane/core/AfterReceive.h>

#include <utility>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

AfterReceive::Scope*& CurrentScope() noexcept {
  thread_local AfterReceive::Scope* scope = nullptr;
  return scope;
}

}  // namespace

AfterReceive::Scope::Scope() noexcept : m_outer(CurrentScope()) {
  CurrentScope() = this;
}

AfterReceive::Scope::~Scope() {
  // The thread must not keep pointing to a scope that is ending, so scopes have to end on the
  // thread that opened them, in reverse order.
  CurrentScope() = m_outer;
  if (m_work) WorkerPool::Default().Post(std::move(m_work));
}

std::function<void()> AfterReceive::Scope::Take() noexcept {
  // Leaves m_work empty, so the destructor does not post the same piece again.
  return std::exchange(m_work, nullptr);
}

void AfterReceive::Post(std::function<void()> work) {
  Scope* scope = CurrentScope();
  if (scope == nullptr) return WorkerPool::Default().Post(std::move(work));
  // The earlier piece starts on the pool now rather than after this one.
  if (scope->m_work) {
    WorkerPool::Default().Post(std::exchange(scope->m_work, std::move(work)));
  } else {
    scope->m_work = std::move(work);
  }
}

}  // namespace Corvane
