/*
 * Converts UDP addresses between text with a port and the system's binary form. Sends go through
 * ToSockAddr and the senders of received datagrams through FromSockAddr, which swap the port
 * between host and network byte order. The family is taken from a colon in the text, not from the
 * endpoint's own family field.
 */
#pragma once
// Conversions between the endpoint forms of the UDP layer (internal): the session's IPEndPoint,
// the adapters' UdpEndPoint and the system's socket address.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/adapters/UdpEndPoint.h>
#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane::detail {

inline bool IsV6Text(const std::string& address) {
  return address.find(':') != std::string::npos;
}

inline IPEndPoint ToIPEndPoint(const UdpEndPoint& endPoint) {
  return IPEndPoint{endPoint.Address,
                    IsV6Text(endPoint.Address) ? AddressFamily::InterNetworkV6 : AddressFamily::InterNetwork,
                    endPoint.Port};
}

inline UdpEndPoint ToUdpEndPoint(const IPEndPoint& endPoint) {
  // The check precedes the narrowing cast, which would turn 65536 into port 0.
  if (endPoint.Port < 0 || endPoint.Port > 65535) throw ArgumentOutOfRangeException("port");
  return UdpEndPoint{endPoint.Address, static_cast<uint16_t>(endPoint.Port)};
}

inline socklen_t SockAddrLength(const sockaddr_storage& address) {
  // The length must fit the family, since the storage is larger than either address.
  return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

/// FormatException for an address that is neither IPv4 nor IPv6 text.
inline sockaddr_storage ToSockAddr(const IPEndPoint& endPoint) {
  // Zeroed, so the IPv6 flow information and scope id stay 0.
  sockaddr_storage storage{};
  const auto port = htons(static_cast<uint16_t>(endPoint.Port));
  if (IsV6Text(endPoint.Address)) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = port;
    if (::inet_pton(AF_INET6, endPoint.Address.c_str(), &v6->sin6_addr) != 1)
      throw FormatException(endPoint.Address);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = port;
    if (::inet_pton(AF_INET, endPoint.Address.c_str(), &v4->sin_addr) != 1)
      throw FormatException(endPoint.Address);
  }
  return storage;
}

inline UdpEndPoint FromSockAddr(const sockaddr_storage& storage) {
  // Sized for the longest IPv6 text, which leaves room for an IPv4 one.
  char text[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return UdpEndPoint{text, ntohs(v6->sin6_port)};
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return UdpEndPoint{text, ntohs(v4->sin_port)};
}

}  // namespace Corvane::detail
