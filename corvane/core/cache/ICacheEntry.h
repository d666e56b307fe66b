#pragma once

#include <chrono>

#include <corvane/core/DateTime.h>

namespace Corvane {

template <class TKey = void, class TValue = void>
class ICacheEntry;

/// ICacheEntry<> (untyped): what a cache needs to know about an entry's life. An entry with a
/// Duration of zero never expires; any other expires once more than Duration has passed since
/// UpdateTime, a UTC instant, so the change to or from daylight saving time moves nothing.
template <>
class ICacheEntry<void, void> {
 public:
  virtual ~ICacheEntry() = default;

  virtual TimeSpan Duration() const = 0;
  virtual std::chrono::system_clock::time_point UpdateTime() const = 0;
  virtual void SetUpdateTime(std::chrono::system_clock::time_point value) = 0;

  /// True when the entry has a lifetime and more of it than Duration has passed at `now`.
  bool IsExpired(std::chrono::system_clock::time_point now) const {
    const TimeSpan duration = Duration();
    // Compared in ticks: any Duration fits them, while a long one overflows the clock's unit.
    return duration != TimeSpan::zero() &&
           std::chrono::duration_cast<TimeSpan>(now - UpdateTime()) > duration;
  }
};

/// An entry of a cache of TValue under TKey.
template <class TKey, class TValue>
class ICacheEntry : public ICacheEntry<> {
 public:
  virtual const TKey& Key() const = 0;
  virtual TValue Value() const = 0;
  virtual void SetValue(TValue value) = 0;
};

}  // namespace Corvane
