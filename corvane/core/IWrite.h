#pragma once

#include <cstdint>
#include <span>

namespace Corvane {

/// A sink of bytes. Implementations decide their own thread safety.
class IWrite {
 public:
  virtual ~IWrite() = default;
  /// Writes all of `buffer`; throws when the sink cannot take it.
  virtual void Write(std::span<const uint8_t> buffer) = 0;
};

}  // namespace Corvane
