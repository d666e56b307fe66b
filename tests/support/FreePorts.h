#pragma once
// Ports for tests that must know their number before the socket that uses it exists.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace Corvane::Testing {

/// A UDP port of `domain` (AF_INET or AF_INET6) that was free a moment ago.
inline int32_t FreeUdpPort(int domain = AF_INET) {
  int fd = ::socket(domain, SOCK_DGRAM, 0);
  sockaddr_storage address{};
  address.ss_family = static_cast<sa_family_t>(domain);
  socklen_t length = domain == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return domain == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                            : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace Corvane::Testing
