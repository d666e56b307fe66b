// Streams a 1 GiB body into the service and another out of it, and checks that the process never
// holds more than 64 MiB: bodies pass through piece by piece, at the reader's pace.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/service/HttpService.h>

using namespace Corvane;

namespace {

// 2^30 is 1,073,741,824 bytes, exactly 16,384 pieces of kPiece. OnGet sends whole pieces only, so
// the size must stay a multiple of kPiece for the bytes sent to match the declared length.
constexpr int64_t kBodySize = int64_t{1} << 30;
// In KiB because Linux reports ru_maxrss in that unit: 65,536 KiB, a sixteenth of one body, so
// buffering a whole body at either end breaks the limit.
constexpr int64_t kMemoryLimitKiB = 64 * 1024;
constexpr size_t kPiece = 65536;

// Neither handler looks at the URL, so the method alone picks the direction. The using
// declarations keep the overrides from hiding other overloads of the same names in the base.
class BulkPlugin : public HttpPluginBase<HttpSocketClient> {
 public:
  using HttpPluginBase<HttpSocketClient>::OnGet;
  using HttpPluginBase<HttpSocketClient>::OnPost;

  // Counts the body as it arrives and answers the count.
  void OnPost(HttpSocketClient& /*client*/, HttpContextEventArgs& e) override {
    auto request = e.Context->Request();
    std::vector<uint8_t> buffer(kPiece);
    int64_t total = 0;
    // One buffer serves every read, so memory stays flat however long the body is. A body that
    // ends early gives a smaller total, which Upload notices in the answer.
    for (int32_t count = 0; (count = request->Read(buffer)) > 0;) total += count;
    FromText(SetStatus(*e.Context->Response()), std::to_string(total)).Answer();
    e.Handled = true;
  }

  // Streams kBodySize bytes with a declared length.
  void OnGet(HttpSocketClient& /*client*/, HttpContextEventArgs& e) override {
    auto response = e.Context->Response();
    SetStatus(*response).SetContentLength(kBodySize);
    const std::vector<uint8_t> piece(kPiece, 'x');
    for (int64_t sent = 0; sent < kBodySize; sent += kPiece) response->WriteContent(piece);
    e.Handled = true;
  }
};

// A high-water mark for the whole process, which never falls. It covers the client ends as well as
// the service, since both run here.
int64_t PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool Upload(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
  const std::string head = "POST /sink HTTP/1.1\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n";
  // MSG_NOSIGNAL turns a connection closed by the service into a failed send; otherwise SIGPIPE
  // would end the process before main prints its result.
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::vector<char> piece(kPiece, 'y');
  for (int64_t sent = 0; sent < kBodySize;) {
    const ssize_t count = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (count <= 0) return false;
    sent += count;
  }
  std::string answer;
  char buffer[4096];
  // The answer may come in several reads, so this collects until the headers are complete and the
  // text ends in 1073741824. It does not wait for the service to close the connection.
  while (answer.find("\r\n\r\n") == std::string::npos || !answer.ends_with(std::to_string(kBodySize))) {
    const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
    if (count <= 0) break;
    answer.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return answer.ends_with(std::to_string(kBodySize));
}

bool Download(int port) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(port));
  auto client = BuildWithHttpClient(config);
  HttpRequest request;
  InitHeaders(AsGet(request)).SetUrl("/source");
  auto response = client->Request(request, false, std::chrono::seconds(30));
  std::vector<uint8_t> buffer(kPiece);
  int64_t total = 0;
  for (int32_t count = 0; (count = response->Read(buffer)) > 0;) total += count;
  client->Dispose();
  return total == kBodySize;
}

}  // namespace

int main() {
  auto config = std::make_shared<CorvaneConfig>();
  // Port 0 lets the system choose a free port; the real one is read back from the monitor once the
  // service is built.
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  config->PluginsManager()->Add(std::make_shared<BulkPlugin>());
  auto service = BuildWithHttpService(config);
  const int port = service->Monitors().front().EndPoint().Port;
  const bool uploaded = Upload(port);
  const bool downloaded = Download(port);
  // Read after both transfers, so a single value judges the two together.
  const int64_t peak = PeakKiB();
  std::printf("upload %s, download %s, peak memory %lld KiB (limit %lld KiB)\n", uploaded ? "ok" : "FAILED",
              downloaded ? "ok" : "FAILED", static_cast<long long>(peak),
              static_cast<long long>(kMemoryLimitKiB));
  service->Dispose();
  return uploaded && downloaded && peak < kMemoryLimitKiB ? 0 : 1;
}
