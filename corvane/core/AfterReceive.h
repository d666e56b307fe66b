#pragma once

#include <functional>

namespace Corvane {

/// Work that a receive path starts for its peer, such as a call to run. Posted from inside a
/// receive step that offers to run it, the work runs on the receiving thread as soon as that step
/// has handed the connection's receiving on to another thread, which saves a switch to the worker
/// pool; anywhere else it goes to the pool. Either way it may block and does not hold up the
/// connection's next message. When one step posts several pieces, all but the last go to the pool
/// at once, so they run side by side. Safe to use from any thread.
class AfterReceive {
 public:
  /// Runs `work` after the current receive step, or on the worker pool. An exception that
  /// escapes the work is dropped.
  static void Post(std::function<void()> work);

  /// Opened by a receive step that can run one piece of work after it, on its own thread. Scopes
  /// nest; a piece left in a scope that ends goes to the pool.
  class Scope {
   public:
    Scope() noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    bool HasWork() const noexcept { return static_cast<bool>(m_work); }
    /// The piece posted during the scope (empty when none), which the scope no longer holds.
    std::function<void()> Take() noexcept;

   private:
    friend class AfterReceive;
    Scope* m_outer;
    std::function<void()> m_work;
  };
};

}  // namespace Corvane
