#pragma once
// Small helpers for tests that drive bare sockets next to the framework's own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>

#include <cstdint>

namespace Corvane::Testing {

/// 127.0.0.1 at `port` (0 lets the system choose when binding).
inline sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace Corvane::Testing
