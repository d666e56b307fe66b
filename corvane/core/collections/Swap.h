#pragma once

#include <utility>

namespace Corvane {

/// Exchange of two values; not atomic.
struct Swap {
  /// Afterwards `x` holds the former value of `y` and `y` that of `x`.
  template <class T>
  static void Execute(T& x, T& y) {
    if (&x == &y) return;
    using std::swap;
    swap(x, y);
  }
};

}  // namespace Corvane
