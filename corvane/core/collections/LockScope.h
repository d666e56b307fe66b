#pragma once

#include <shared_mutex>

namespace Corvane {

enum class LockSide : bool { Read, Write };

/// Holds one side of a reader/writer lock from construction until Dispose() or the end of the
/// scope, also when the scope ends by an exception. It borrows the lock, which its owner keeps.
/// The lock is not recursive: a thread holding a scope on it takes no second one. Use a scope on
/// one thread; it allocates nothing.
template <LockSide Side>
class LockScope {
 public:
  /// A read scope blocks while a writer holds `locks`; a write scope until nobody else holds it.
  explicit LockScope(std::shared_mutex& locks) : m_locks(&locks) {
    if constexpr (Side == LockSide::Read) {
      locks.lock_shared();
    } else {
      locks.lock();
    }
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;
  ~LockScope() { Dispose(); }

  /// Releases the lock; later calls do nothing.
  void Dispose() {
    if (m_locks == nullptr) return;
    if constexpr (Side == LockSide::Read) {
      m_locks->unlock_shared();
    } else {
      m_locks->unlock();
    }
    m_locks = nullptr;
  }

 private:
  std::shared_mutex* m_locks;
};

/// The shared side: any number of readers hold it together.
using ReadLock = LockScope<LockSide::Read>;
/// The exclusive side: one writer, and no reader, holds it.
using WriteLock = LockScope<LockSide::Write>;

}  // namespace Corvane
