#pragma once

namespace Corvane {

/// Marks a stretch in which the current thread waits for work of another thread (a reply, a task,
/// a queue). On a thread of an I/O loop this lets the loop bring in another thread at once, so that
/// the loop's other connections go on while this one waits. Costs nothing on other threads.
class BlockingScope {
 public:
  /// What a thread that may block its peers does when it starts and ends a wait.
  class Hooks {
   public:
    virtual void Enter() noexcept = 0;
    virtual void Leave() noexcept = 0;

   protected:
    ~Hooks() = default;
  };

  BlockingScope() noexcept : m_hooks(Current()) {
    if (m_hooks != nullptr) m_hooks->Enter();
  }
  ~BlockingScope() {
    if (m_hooks != nullptr) m_hooks->Leave();
  }
  BlockingScope(const BlockingScope&) = delete;
  BlockingScope& operator=(const BlockingScope&) = delete;

  /// Installs the hooks of the calling thread (null removes them); the hooks outlive the thread's use.
  static void SetThreadHooks(Hooks* hooks) noexcept { Current() = hooks; }

 private:
  static Hooks*& Current() noexcept {
    thread_local Hooks* hooks = nullptr;
    return hooks;
  }

  Hooks* m_hooks;
};

}  // namespace Corvane
