#pragma once
// Counts this process's open TCP sockets by port, so that a test can tell that a connection's
// descriptor really closed while other tests' descriptors come and go.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace Corvane::Testing
