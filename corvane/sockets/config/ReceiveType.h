#pragma once

#include <cstdint>

namespace Corvane {

/// Who reads a connection's bytes.
enum class ReceiveType : uint8_t {
  /// The component runs its own receive loop.
  Auto = 0,
  /// No receive loop: the owner reads the connection's stream (GetStream) itself.
  None = 1,
};

}  // namespace Corvane
