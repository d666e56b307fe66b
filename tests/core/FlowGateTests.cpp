#include <corvane/core/utility/FlowGate.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Windows are whole seconds of the steady clock; starting just after one begins leaves the rest of
// that second for a test's calls to share one window.
void StartOfSecond() {
  const auto now = Clock::now().time_since_epoch();
  const auto next = std::chrono::ceil<std::chrono::seconds>(now);
  std::this_thread::sleep_until(Clock::time_point(next + 2ms));
}

template <class F>
std::chrono::milliseconds Timed(F call) {
  const auto start = Clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

TEST(FlowGate, PauseIsTheRestOfTheCountedTimeCappedAndNeverNegative) {
  struct Case {
    int64_t Total;
    int64_t Maximum;
    std::chrono::milliseconds Period;
    std::chrono::milliseconds Elapsed;
    std::chrono::milliseconds Expected;
  };
  const std::vector<Case> cases{
      {1200, 1000, 5000ms, 100ms, 1100ms},      // 1.2 s of bytes, 0.1 s gone
      {1000, 1000, 5000ms, 100ms, 0ms},         // at the limit, not past it
      {1'000'000, 100, 5000ms, 0ms, 5000ms},    // capped at the period
      {1'000'000, 100, 5000ms, 300ms, 4700ms},  // the cap less the elapsed time
      {1200, 1000, 5000ms, 1000ms, 0ms},        // a second has gone by: only a yield
      {1200, 1000, 50ms, 100ms, 0ms},           // period below the elapsed time
      {1200, 1000, -10ms, 0ms, 0ms},            // a negative period counts as zero
      {1200, 0, 5000ms, 0ms, 0ms},              // zero: no limit
      {1200, -5, 5000ms, 0ms, 0ms},             // negative: no limit
      {INT64_MAX, 1, 5000ms, 10ms, 4990ms},     // no integer overflow on the way
      {INT64_MAX, FlowGate::kNoLimit, 5000ms, 0ms, 0ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlowGate::PauseFor(c.Total, c.Maximum, c.Period, c.Elapsed), c.Expected)
        << c.Total << " bytes, maximum " << c.Maximum << ", period " << c.Period.count() << ", elapsed "
        << c.Elapsed.count();
  }
}

TEST(FlowGate, WithoutALimitNoCallPauses) {
  for (int64_t maximum : {FlowGate::kNoLimit, int64_t{0}, int64_t{-1}}) {
    FlowGate gate;
    gate.SetMaximum(maximum);
    const auto spent = Timed([&] {
      for (int i = 0; i < 1000; ++i) gate.AddCheckWait(1 << 30);
    });
    EXPECT_LT(spent, 500ms) << "maximum " << maximum;
  }
}

TEST(FlowGate, PausesOncePastTheLimitButNotForTheWindowsOpeningCall) {
  FlowGate gate;
  gate.SetMaximum(1000);
  gate.SetMaximumPeriod(200ms);
  StartOfSecond();
  // The opening call is not counted, whatever its size.
  EXPECT_LT(Timed([&] { gate.AddCheckWait(1'000'000); }), 100ms);
  EXPECT_LT(Timed([&] { gate.AddCheckWait(600); }), 100ms);
  // 1200 bytes want 1.2 s; the period caps the pause at 200 ms less the little time gone by.
  const auto first = Timed([&] { gate.AddCheckWait(600); });
  EXPECT_GE(first, 150ms);
  EXPECT_LT(first, 600ms);
  // The elapsed time stays what it was when the limit was passed, so the next pause is as long.
  EXPECT_GE(Timed([&] { gate.AddCheckWait(600); }), 150ms);
}

TEST(FlowGate, AsyncPauseIsATimerTask) {
  FlowGate gate;
  gate.SetMaximum(1000);
  gate.SetMaximumPeriod(200ms);
  StartOfSecond();
  EXPECT_TRUE(gate.AddCheckWaitAsync(5000).IsCompleted());
  EXPECT_TRUE(gate.AddCheckWaitAsync(600).IsCompleted());
  const auto start = Clock::now();
  Task<void> pause = gate.AddCheckWaitAsync(600);
  EXPECT_FALSE(pause.IsCompleted());
  ASSERT_TRUE(pause.WaitFor(5s));
  EXPECT_GE(Clock::now() - start, 150ms);
}
