#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <corvane/core/DisposableObject.h>

namespace Corvane {

/// A periodic timer on the shared timer service. The first tick comes at once, then one every period
/// (a period of zero or less ticks once). Handlers run on pool threads and never overlap: a tick that
/// falls due while the handler still runs is skipped and not counted. What a handler throws is
/// dropped. Dispose, from any thread or from a handler, stops further ticks; a running handler
/// finishes. The destructor also waits for a running handler, unless it is called from that handler.
class SingleTimer final : public DisposableObject {
 public:
  using Handler = std::function<void()>;
  using TimerHandler = std::function<void(SingleTimer&)>;
  using StateHandler = std::function<void(SingleTimer&, const std::any& state)>;

  /// Periods are truncated to whole milliseconds.
  template <class Rep, class Period>
  SingleTimer(std::chrono::duration<Rep, Period> period, Handler handler)
      : SingleTimer(Arm{}, {}, ToMilliseconds(period),
                    [handler = std::move(handler)](SingleTimer&, const std::any&) { handler(); }) {}

  template <class Rep, class Period>
  SingleTimer(std::chrono::duration<Rep, Period> period, TimerHandler handler)
      : SingleTimer(std::any{}, period, std::move(handler)) {}

  template <class Rep, class Period>
  SingleTimer(std::chrono::duration<Rep, Period> period, StateHandler handler)
      : SingleTimer(std::any{}, period, std::move(handler)) {}

  template <class Rep, class Period>
  SingleTimer(std::any state, std::chrono::duration<Rep, Period> period, TimerHandler handler)
      : SingleTimer(Arm{}, std::move(state), ToMilliseconds(period),
                    [handler = std::move(handler)](SingleTimer& timer, const std::any&) { handler(timer); }) {
  }

  /// `handler` receives the timer and `state`.
  template <class Rep, class Period>
  SingleTimer(std::any state, std::chrono::duration<Rep, Period> period, StateHandler handler)
      : SingleTimer(Arm{}, std::move(state), ToMilliseconds(period), std::move(handler)) {}

  ~SingleTimer() override;

  /// While true, ticks run nothing and are not counted.
  bool Pause() const;
  void SetPause(bool pause);
  /// The ticks whose handler ran.
  int64_t Count() const;
  void SetCount(int64_t count);

  using DisposableObject::Dispose;

 protected:
  void Dispose(bool disposing) override;

 private:
  struct Arm {};
  struct Ticker;

  template <class Rep, class Period>
  static std::chrono::milliseconds ToMilliseconds(std::chrono::duration<Rep, Period> period) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(period);
  }

  /// Every public constructor ends here; it arms the first tick as its last step.
  SingleTimer(Arm, std::any state, std::chrono::milliseconds period, StateHandler handler);

  std::shared_ptr<Ticker> m_ticker;
};

}  // namespace Corvane
