#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Corvane {

/// The address of a datagram's sender or receiver: the IP address as text (IPv6 without brackets)
/// and the port. A value: compare, hash and copy it freely.
struct UdpEndPoint {
  std::string Address;
  uint16_t Port = 0;

  auto operator<=>(const UdpEndPoint&) const = default;

  /// "address:port", with the address in brackets when it holds a colon.
  std::string ToString() const {
    const bool v6 = Address.find(':') != std::string::npos;
    return (v6 ? "[" + Address + "]" : Address) + ":" + std::to_string(Port);
  }
};

}  // namespace Corvane

template <>
struct std::hash<Corvane::UdpEndPoint> {
  size_t operator()(const Corvane::UdpEndPoint& endPoint) const noexcept {
    return std::hash<std::string>()(endPoint.Address) * 31 + endPoint.Port;
  }
};
