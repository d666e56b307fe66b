#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <corvane/sockets/config/IPEndPoint.h>

namespace Lanfind {

/// One responder as a prober sees it. Two locations are equal when their addresses are, whatever
/// their data and time.
struct BeaconLocation {
  /// The reply's sender address with the advertised port.
  Corvane::IPEndPoint Address;
  /// The beacon data of the reply (for a player: its name), valid UTF-8.
  std::string Data;
  /// When the last reply from this endpoint arrived.
  std::chrono::steady_clock::time_point LastAdvertised;

  const std::string& ToString() const { return Data; }
  friend bool operator==(const BeaconLocation& a, const BeaconLocation& b) { return a.Address == b.Address; }
};

/// Orders endpoints by the address text (ordinal, byte by byte), then the higher port first.
class IPEndPointComparer {
 public:
  static const IPEndPointComparer Instance;

  /// Negative when `a` comes first, 0 when equal, positive when `b` comes first.
  int Compare(const Corvane::IPEndPoint& a, const Corvane::IPEndPoint& b) const;
  bool operator()(const Corvane::IPEndPoint& a, const Corvane::IPEndPoint& b) const {
    return Compare(a, b) < 0;
  }
};

}  // namespace Lanfind

template <>
struct std::hash<Lanfind::BeaconLocation> {
  size_t operator()(const Lanfind::BeaconLocation& location) const noexcept;
};
