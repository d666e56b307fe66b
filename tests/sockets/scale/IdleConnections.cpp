// Holds 10,000 idle connections on a TCP service and checks what they cost the service's process:
// fewer than 64 threads and at most 16 KiB of resident memory each. Then runs the service out of
// descriptors and checks that it pauses rather than spins, and takes the waiting connections once
// descriptors are free again. The peers are plain sockets in a child process, forked before the
// service starts, since one process may hold only 20,000 descriptors. Prints the figures; the exit
// code tells whether they are within the bounds.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpService.h>

namespace {

using namespace std::chrono_literals;

constexpr int kConnections = 10000;
constexpr int kWarmUpConnections = 200;
constexpr int kShortageConnections = 20;
// Descriptors left to the service while it is short of them.
constexpr int kSpareDescriptors = 4;
// Processor time the service may use in a second of descriptor shortage: a spinning accept loop
// would take the whole second.
constexpr double kMaxShortageCpuSeconds = 0.2;
constexpr size_t kMaxThreads = 64;
constexpr long kMaxBytesPerConnection = 16 * 1024;
// A sanitizer's shadow memory is not the service's own, so the memory bound holds only without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCheckMemory = false;
#else
constexpr bool kCheckMemory = true;
#endif
constexpr int kConnectBatch = 256;
constexpr auto kPhaseTimeout = 120s;

// Commands to the child and its answers, one byte each.
constexpr char kOpenWarmUp = 'w';
constexpr char kOpenAll = 'a';
constexpr char kOpenShortage = 's';
constexpr char kCloseAll = 'c';
constexpr char kQuit = 'q';
constexpr char kDone = 'd';
constexpr char kFailed = 'f';

void RaiseDescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void SetDescriptorLimit(rlim_t soft) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = soft;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool ReadByte(int fd, char& value) {
  for (;;) {
    ssize_t count = ::read(fd, &value, 1);
    if (count == 1) return true;
    if (count < 0 && errno == EINTR) continue;
    return false;
  }
}

void WriteByte(int fd, char value) {
  while (::write(fd, &value, 1) < 0 && errno == EINTR) {
  }
}

// ---- the child: plain sockets that connect and then say nothing ----

/// Opens `count` connections to 127.0.0.1:port, a batch at a time; false when one fails.
bool OpenConnections(int port, int count, std::vector<int>& sockets) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int opened = 0; opened < count;) {
    std::vector<pollfd> batch;
    for (; opened < count && batch.size() < kConnectBatch; ++opened) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      sockets.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS)
        return false;
      batch.push_back({fd, POLLOUT, 0});
    }
    auto deadline = std::chrono::steady_clock::now() + 30s;
    size_t connected = 0;
    while (connected < batch.size()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (::poll(batch.data(), batch.size(), 100) < 0 && errno != EINTR) return false;
      for (auto& entry : batch) {
        if (entry.fd < 0 || entry.revents == 0) continue;
        int error = 0;
        socklen_t length = sizeof(error);
        ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return false;
        entry.fd = -entry.fd - 1;  // done: poll skips negative descriptors
        ++connected;
      }
    }
  }
  return true;
}

[[noreturn]] void RunPeers(int commands, int answers) {
  RaiseDescriptorLimit();
  int port = 0;
  if (::read(commands, &port, sizeof(port)) != sizeof(port)) ::_exit(1);
  std::vector<int> sockets;
  char command = 0;
  while (ReadByte(commands, command) && command != kQuit) {
    bool ok = true;
    if (command == kOpenWarmUp) ok = OpenConnections(port, kWarmUpConnections, sockets);
    if (command == kOpenAll) ok = OpenConnections(port, kConnections, sockets);
    if (command == kOpenShortage) ok = OpenConnections(port, kShortageConnections, sockets);
    if (command == kCloseAll) {
      for (int fd : sockets) ::close(fd);
      sockets.clear();
    }
    WriteByte(answers, ok ? kDone : kFailed);
  }
  for (int fd : sockets) ::close(fd);
  ::_exit(0);
}

// ---- the service's process ----

long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return -1;
}

/// Lowers the descriptor limit and fills every free number below it but `spare`; returns the
/// fillers, to be closed before the limit is raised again.
std::vector<int> UseUpDescriptors(int spare) {
  int highest = -1;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
    }
    ::closedir(fds);
  }
  SetDescriptorLimit(static_cast<rlim_t>(highest + 1 + spare));
  std::vector<int> fillers;
  for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) fillers.push_back(fd);
  for (int index = 0; index < spare && !fillers.empty(); ++index) {
    ::close(fillers.back());
    fillers.pop_back();
  }
  return fillers;
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

size_t ThreadCount() {
  size_t count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(tasks);
  }
  return count;
}

/// Waits until `done` holds, noting the largest thread count seen meanwhile.
bool WaitUntil(const std::function<bool()>& done, size_t& maxThreads) {
  auto deadline = std::chrono::steady_clock::now() + kPhaseTimeout;
  while (!done()) {
    maxThreads = std::max(maxThreads, ThreadCount());
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  maxThreads = std::max(maxThreads, ThreadCount());
  return true;
}

class Peers {
 public:
  Peers(int commands, int answers, pid_t pid) : m_commands(commands), m_answers(answers), m_pid(pid) {}
  ~Peers() {
    WriteByte(m_commands, kQuit);
    ::close(m_commands);
    ::close(m_answers);
    ::waitpid(m_pid, nullptr, 0);
  }
  void SendPort(int port) {
    if (::write(m_commands, &port, sizeof(port)) != sizeof(port)) std::perror("write");
  }
  bool Run(char command) {
    WriteByte(m_commands, command);
    char answer = 0;
    return ReadByte(m_answers, answer) && answer == kDone;
  }

 private:
  int m_commands;
  int m_answers;
  pid_t m_pid;
};

int Fail(const char* what) {
  std::fprintf(stderr, "idle connections: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return Fail("no pipes");
  pid_t pid = ::fork();
  if (pid < 0) return Fail("no child process");
  if (pid == 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    RunPeers(toChild[0], fromChild[1]);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  Peers peers(toChild[1], fromChild[0], pid);
  RaiseDescriptorLimit();

  using namespace Corvane;
  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1:0")});
  SetBacklog(*config, 4096);
  auto service = BuildWithTcpService(config);
  peers.SendPort(service->Monitors().at(0).EndPoint().Port);

  // A first round brings up the loops, the pools and the allocator's arenas.
  size_t maxThreads = 0;
  if (!peers.Run(kOpenWarmUp)) return Fail("the warm-up connections failed");
  if (!WaitUntil([&] { return service->Count() == kWarmUpConnections; }, maxThreads))
    return Fail("the warm-up connections were not all registered");
  if (!peers.Run(kCloseAll) || !WaitUntil([&] { return service->Count() == 0; }, maxThreads))
    return Fail("the warm-up connections did not all close");
  std::this_thread::sleep_for(200ms);

  long before = ResidentBytes();
  size_t threadsBefore = ThreadCount();
  maxThreads = 0;
  auto start = std::chrono::steady_clock::now();
  if (!peers.Run(kOpenAll)) return Fail("the peers could not connect");
  if (!WaitUntil([&] { return service->Count() == kConnections; }, maxThreads))
    return Fail(("only " + std::to_string(service->Count()) + " connections were registered").c_str());
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::this_thread::sleep_for(1s);  // idle now: nothing should grow
  long after = ResidentBytes();
  size_t threadsIdle = ThreadCount();
  maxThreads = std::max(maxThreads, threadsIdle);
  double perConnection = static_cast<double>(after - before) / kConnections;

  std::printf("idle connections: %d registered in %lld ms\n", kConnections,
              static_cast<long long>(elapsed.count()));
  std::printf("threads: %zu before, %zu at most while connecting, %zu idle (bound %zu)\n", threadsBefore,
              maxThreads, threadsIdle, kMaxThreads - 1);
  std::printf("resident memory: %.1f MiB before, %.1f MiB after, %.0f bytes per connection (bound %ld%s)\n",
              static_cast<double>(before) / 1048576.0, static_cast<double>(after) / 1048576.0, perConnection,
              kMaxBytesPerConnection, kCheckMemory ? "" : ", not checked under a sanitizer");

  if (!peers.Run(kCloseAll)) return Fail("the peers could not close");
  if (!WaitUntil([&] { return service->Count() == 0; }, maxThreads))
    return Fail("connections stayed registered");
  if (maxThreads >= kMaxThreads) return Fail("too many threads");
  if (kCheckMemory && perConnection > static_cast<double>(kMaxBytesPerConnection))
    return Fail("too much memory per connection");

  // Out of descriptors: the waiting connections stay in the backlog, and the listener pauses.
  std::this_thread::sleep_for(200ms);
  std::vector<int> fillers = UseUpDescriptors(kSpareDescriptors);
  if (!peers.Run(kOpenShortage)) return Fail("the peers could not connect during the shortage");
  std::this_thread::sleep_for(200ms);
  double cpuBefore = CpuSeconds();
  std::this_thread::sleep_for(1s);
  double shortageCpu = CpuSeconds() - cpuBefore;
  size_t takenDuringShortage = service->Count();
  for (int fd : fillers) ::close(fd);
  RaiseDescriptorLimit();
  bool recovered = WaitUntil([&] { return service->Count() == kShortageConnections; }, maxThreads);
  std::printf(
      "descriptor shortage: %zu of %d taken, %.3f s of processor time in 1 s (bound %.1f), %s after\n",
      takenDuringShortage, kShortageConnections, shortageCpu, kMaxShortageCpuSeconds,
      recovered ? "all taken" : "NOT all taken");
  service->Dispose();
  if (shortageCpu > kMaxShortageCpuSeconds) return Fail("the listener spins while out of descriptors");
  if (!recovered) return Fail("the listener did not recover from the shortage");
  return 0;
}
