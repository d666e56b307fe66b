#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane {

/// The address family of an endpoint, with the values the framework has always used.
enum class AddressFamily : int32_t {
  Unspecified = 0,
  InterNetwork = 2,
  InterNetworkV6 = 23,
};

/// An IP address and a port, as a value. Address holds the normalized text of the address (an IPv6
/// address without brackets), so two endpoints of the same address compare equal.
struct IPEndPoint {
  std::string Address;
  Corvane::AddressFamily AddressFamily = Corvane::AddressFamily::Unspecified;
  int32_t Port = 0;

  /// Parses an IPv4 address, or an IPv6 address (with or without brackets), and checks the port.
  /// FormatException for an address that is neither; ArgumentOutOfRangeException for a port
  /// outside 0 to 65535.
  static IPEndPoint Create(std::string_view address, int32_t port);

  /// "192.168.1.5:8890", or "[::1]:8890" for IPv6.
  std::string ToString() const;

  friend bool operator==(const IPEndPoint&, const IPEndPoint&) = default;
  friend auto operator<=>(const IPEndPoint&, const IPEndPoint&) = default;
};

}  // namespace Corvane
