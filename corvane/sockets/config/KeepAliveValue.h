#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace Corvane {

/// TCP keep-alive settings of a client socket. They are stored and KeepAliveTime gives them in the
/// layout of the Windows keep-alive control, but no keep-alive is set on the socket on other hosts:
/// a peer that vanishes silently shows only through time-outs of the protocol above.
struct KeepAliveValue {
  bool Enable = true;
  /// Idle time before the first probe.
  std::chrono::milliseconds Interval{20000};
  /// Time between probes.
  std::chrono::milliseconds AckInterval{2000};

  /// Three uint32 values in the host's byte order: 1, Interval, AckInterval (in milliseconds,
  /// clamped to the uint32 range).
  std::array<uint8_t, 12> KeepAliveTime() const {
    const std::array<uint32_t, 3> values{1, Clamp(Interval), Clamp(AckInterval)};
    std::array<uint8_t, 12> bytes{};
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  }

 private:
  static uint32_t Clamp(std::chrono::milliseconds value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value.count(), 0, UINT32_MAX));
  }
};

}  // namespace Corvane
