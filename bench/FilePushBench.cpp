// file_push: a 512 MiB file pushed over loopback into a file on the other end, items = bytes.
// The baseline is a plain loop of read, send, receive and write with 512 KiB buffers on a bare
// blocking socket. Both ends run in this process, so the counter rss_growth_mib (the peak
// resident size during the case above the size before it) covers the sender and the receiver.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BlockingSockets.h"

#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFileSize = 512LL * 1024 * 1024;
constexpr size_t kBufferSize = size_t{512} * 1024;
constexpr const char* kToken = "bench-token";
// The receive blocks of both ends, and with them the kernel's socket buffers. The default blocks of
// 64 KiB suit messages; bulk data read in 1 MiB blocks needs far fewer reads.
constexpr int32_t kSocketBuffer = 1024 * 1024;

/// The folder of the case's files, removed with the process.
class BenchFolder {
 public:
  BenchFolder() : m_path(fs::temp_directory_path() / ("corvane-bench-files-" + std::to_string(::getpid()))) {
    fs::create_directories(m_path / "service");
    WriteSource();
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  const fs::path& Path() const { return m_path; }
  fs::path Source() const { return m_path / "source.bin"; }

 private:
  void WriteSource() const {
    std::ofstream file(Source(), std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> block(kBufferSize / sizeof(uint64_t));
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int64_t written = 0; written < kFileSize; written += kBufferSize) {
      for (uint64_t& word : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
      }
      file.write(reinterpret_cast<const char*>(block.data()), kBufferSize);
    }
  }

  fs::path m_path;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

/// Resident set size figures of this process, in bytes.
int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    if (name == field) {
      int64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

/// Measures how far the peak resident size rises above the size at construction.
class RssGrowth {
 public:
  RssGrowth() {
    // Resets the peak to the present size.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = StatusBytes("VmRSS:");
  }
  double MiB() const { return static_cast<double>(StatusBytes("VmHWM:") - m_start) / (1024.0 * 1024.0); }

 private:
  int64_t m_start = 0;
};

/// Takes every push into its root.
class PushService : public Corvane::TcpCorvaneRpcService {
 protected:
  void OnFileTransfering(Corvane::TcpCorvaneRpcSocketClient&, Corvane::FileOperationEventArgs& e) override {
    e.IsPermitOperation = true;
  }
};

void FilePushCorvane(benchmark::State& state) {
  using namespace Corvane;
  const fs::path root = Folder().Path() / "service";
  auto serviceConfig = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*serviceConfig, {IPHost("127.0.0.1:0")});
  SetVerifyToken(*serviceConfig, kToken);
  SetRootPath(*serviceConfig, root.string());
  SetBufferLength(*serviceConfig, kSocketBuffer);
  auto service = std::make_shared<PushService>();
  service->Setup(serviceConfig);
  service->Start();

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(service->Monitors().front().EndPoint().ToString()));
  SetVerifyToken(*config, kToken);
  SetBufferLength(*config, kSocketBuffer);
  auto client = BuildWithTcpCorvaneRpcClient(config);

  RssGrowth growth;
  for (auto _ : state) {
    auto transfer = std::make_shared<FileOperator>();
    transfer->SetResourcePath(Folder().Source().string());
    transfer->SetSavePath("pushed.bin");
    Result result = client->PushFile(transfer);
    if (!IsSuccess(result) || fs::file_size(root / "pushed.bin") != static_cast<uintmax_t>(kFileSize)) {
      state.SkipWithError(result.Message().value_or("push failed").c_str());
      break;
    }
  }
  state.counters["rss_growth_mib"] = growth.MiB();
  state.SetItemsProcessed(state.iterations() * kFileSize);
  client->Dispose();
  service->Dispose();
}

using BenchSockets::ReadAll;
using BenchSockets::WriteAll;

bool WriteFileAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

/// Receives one file per connection: its length, then its bytes into the file; then one byte back.
void ReceiveFiles(int listener, const fs::path& destination) {
  std::vector<uint8_t> buffer(kBufferSize);
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    int64_t length = 0;
    if (ReadAll(fd, reinterpret_cast<uint8_t*>(&length), sizeof length)) {
      int file = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      int64_t left = length;
      while (left > 0) {
        ssize_t got = ::recv(fd, buffer.data(), std::min<int64_t>(left, kBufferSize), 0);
        if (got <= 0 || !WriteFileAll(file, buffer.data(), static_cast<size_t>(got))) break;
        left -= got;
      }
      ::close(file);
      uint8_t done = left == 0 ? 1 : 0;
      WriteAll(fd, &done, 1);
    }
    ::close(fd);
  }
}

uint16_t BaselinePort() {
  static const uint16_t port = [] {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0)
      throw std::runtime_error("listen failed");
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread(ReceiveFiles, listener, Folder().Path() / "baseline.bin").detach();
    return ntohs(address.sin_port);
  }();
  return port;
}

bool SendFile(const fs::path& path, std::vector<uint8_t>& buffer) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(BaselinePort());
  bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int64_t length = kFileSize;
  sent = sent && WriteAll(fd, reinterpret_cast<const uint8_t*>(&length), sizeof length);
  while (sent) {
    ssize_t count = ::read(file, buffer.data(), buffer.size());
    if (count <= 0) break;
    sent = WriteAll(fd, buffer.data(), static_cast<size_t>(count));
  }
  uint8_t done = 0;
  sent = sent && ReadAll(fd, &done, 1) && done == 1;
  ::close(file);
  ::close(fd);
  return sent;
}

void FilePushBaseline(benchmark::State& state) {
  std::vector<uint8_t> buffer(kBufferSize);
  RssGrowth growth;
  for (auto _ : state) {
    if (!SendFile(Folder().Source(), buffer)) {
      state.SkipWithError("send failed");
      break;
    }
  }
  state.counters["rss_growth_mib"] = growth.MiB();
  state.SetItemsProcessed(state.iterations() * kFileSize);
}

}  // namespace

BENCHMARK(FilePushCorvane)->Name("file_push/corvane")->UseRealTime()->Iterations(2);
BENCHMARK(FilePushBaseline)->Name("file_push/baseline")->UseRealTime()->Iterations(2);
