#pragma once
// Finds this process's open TCP sockets by port, so that a test can tell that a connection's
// descriptor really closed while other tests' descriptors come and go, or look at its options.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace Corvane::Testing {

/// Sockets of this process, not listening, whose local or remote port is `port`.
inline int OpenSocketsWithPort(int port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the column titles
    while (std::getline(file, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      constexpr const char* kListen = "0A";
      if (state == kListen) continue;
      auto portOf = [](const std::string& address) {
        return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
      };
      if (portOf(local) == port || portOf(remote) == port) inodes.insert(inode);
    }
  }
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) {
      char target[64] = {};
      std::string path = std::string("/proc/self/fd/") + entry->d_name;
      ssize_t length = ::readlink(path.c_str(), target, sizeof(target) - 1);
      if (length <= 0) continue;
      std::string text(target, static_cast<size_t>(length));
      if (text.rfind("socket:[", 0) == 0 && inodes.count(text.substr(8, text.size() - 9))) ++count;
    }
    ::closedir(dir);
  }
  return count;
}

/// The port of a socket address of either family.
inline int PortOf(const sockaddr_storage& address) {
  return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                             : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

/// The local (or, with `remote`, the peer's) port of the socket `fd`; -1 when it has none.
inline int SocketPort(int fd, bool remote = false) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((remote ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0) return -1;
  return PortOf(address);
}

/// A connected descriptor of this process whose local port is `local` and peer's port `remote`;
/// -1 when there is none. Lets a test look at a socket that its owner keeps to itself.
inline int ConnectedSocket(int local, int remote) {
  int found = -1;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(dir)) {
      int fd = std::atoi(entry->d_name);
      if (fd > 2 && SocketPort(fd) == local && SocketPort(fd, true) == remote) found = fd;
    }
    ::closedir(dir);
  }
  return found;
}

/// The send buffer size the kernel reports for `fd` (Linux reports twice the size asked for).
inline int SendBufferOf(int fd) {
  int size = 0;
  socklen_t length = sizeof size;
  ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length);
  return size;
}

}  // namespace Corvane::Testing
