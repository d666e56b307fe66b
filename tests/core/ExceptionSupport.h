#pragma once
// What a call throws, as text, for tests that compare exact messages.

#include <functional>
#include <string>

namespace Corvane::Testing {

/// The message of the E that `action` throws; "(nothing thrown)" when it throws nothing.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace Corvane::Testing
