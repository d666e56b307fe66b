#pragma once

#include <cstdint>

namespace Corvane {

/// What an RPC attribute says about the shape of its method. A method's flags are the union of
/// those of all its RPC attributes. None is 1, not 0, so every attribute contributes a bit.
enum class MethodFlags : int32_t {
  None = 1,
  /// The method's first parameter receives the call context (a std::shared_ptr to ICallContext or
  /// to a described type derived from it); the caller's arguments fill the parameters after it.
  IncludeCallContext = 2,
};

constexpr MethodFlags operator|(MethodFlags a, MethodFlags b) {
  return static_cast<MethodFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasFlag(MethodFlags mask, MethodFlags flag) {
  return (static_cast<int32_t>(mask) & static_cast<int32_t>(flag)) == static_cast<int32_t>(flag);
}

}  // namespace Corvane
