#pragma once
// A descriptor that a thread blocked in poll() can be woken through (internal to the socket layer).

namespace Corvane::detail {

/// An eventfd, opened on demand and closed with this object. A Signal is kept until Drain, so one
/// given before the poll starts is not lost. Signal may come from any thread; Open and the
/// destructor must not race with other calls.
class WakeSignal {
 public:
  WakeSignal() = default;
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  /// False when the system has no descriptor to spare.
  bool Open();
  bool Valid() const { return m_fd >= 0; }
  /// Readable (POLLIN) from the first Signal until Drain.
  int Fd() const { return m_fd; }
  void Signal() const;
  void Drain() const;

 private:
  int m_fd = -1;
};

}  // namespace Corvane::detail
