// A request body still arriving when its connection ends: the handler reading it must hear of the
// end at once, whichever way the connection ended, rather than wait out the read time-out.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

// Far below the body read time-out, far above a wake-up.
constexpr auto kPrompt = 5s;

/// Reads the body of every POST and tells whether the read succeeded.
class BodyReader : public HttpPluginBase<ITcpClientBase> {
 public:
  using HttpPluginBase<ITcpClientBase>::OnPost;
  // Raises two flags in turn, m_reading before the body is read and m_read after it, so the test
  // can end the connection while the read is still pending.
  void OnPost(ITcpClientBase&, HttpContextEventArgs& e) override {
    e.Handled = true;
    {
      std::lock_guard lock(m_mutex);
      m_reading = true;
    }
    m_changed.notify_all();
    std::vector<uint8_t> body;
    // The read blocks with the mutex released. Were it held here, WaitReading and WaitRead could
    // not take it until the body had ended.
    const bool read = e.Context->Request()->TryGetContent(body);
    std::lock_guard lock(m_mutex);
    m_read = read;
    m_changed.notify_all();
  }
  bool WaitReading() {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping, so a notification sent before the wait began is not
    // missed.
    return m_changed.wait_for(lock, kPrompt, [this] { return m_reading; });
  }
  /// How the read ended; none when it had not within kPrompt.
  std::optional<bool> WaitRead() {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, kPrompt, [this] { return m_read.has_value(); });
    // After a time-out this is still empty, which keeps "no result yet" apart from a read that
    // failed.
    return m_read;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_reading = false;
  std::optional<bool> m_read;
};

int ConnectTo(int port) {
  // A raw socket lets the test choose how the connection ends. The caller owns the descriptor and
  // closes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

enum class Ending { PeerCloses, PeerResets, ServiceClosesIt, ServiceDisposed };

TEST(HttpRequestBodies, AReaderHearsAtOnceThatTheConnectionEndedMidBody) {
  const std::pair<Ending, const char*> endings[] = {{Ending::PeerCloses, "the peer closes"},
                                                    {Ending::PeerResets, "the peer resets"},
                                                    {Ending::ServiceClosesIt, "the service closes it"},
                                                    {Ending::ServiceDisposed, "the service is disposed"}};
  for (const auto& [ending, name] : endings) {
    SCOPED_TRACE(name);
    auto reader = std::make_shared<BodyReader>();
    auto config = std::make_shared<CorvaneConfig>();
    // Port 0 lets the system pick a free port, which is read back from the monitor below.
    SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
    config->PluginsManager()->Add(reader);
    UseDefaultHttpServicePlugin(*config->PluginsManager());
    auto service = BuildWithHttpService(config);

    const int fd = ConnectTo(service->Monitors().front().EndPoint().Port);
    // Announces 100000 bytes but carries only the two of "ab", so the handler's read has to wait
    // for more.
    const std::string partial = "POST /upload HTTP/1.1\r\nContent-Length: 100000\r\n\r\nab";
    ASSERT_EQ(::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL), static_cast<ssize_t>(partial.size()));
    // Ending the connection before the handler has started would not test a read in progress.
    ASSERT_TRUE(reader->WaitReading());
    if (ending == Ending::PeerResets) {
      // Lingering switched on with zero seconds makes close send a reset instead of an orderly
      // end.
      linger hard{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    if (ending == Ending::PeerCloses || ending == Ending::PeerResets) ::close(fd);
    if (ending == Ending::ServiceClosesIt) {
      for (const auto& id : service->GetIDs()) {
        std::shared_ptr<HttpSocketClient> connection;
        if (service->TryGetSocketClient(id, connection)) connection->Close("closed mid-body");
      }
    }
    if (ending == Ending::ServiceDisposed) service->Dispose();
    // Only a failed read passes: a success gives true, and a read still pending after kPrompt
    // gives an empty optional.
    EXPECT_EQ(reader->WaitRead(), std::optional<bool>(false));
    // In these two cases the socket stays open until the result is in, so the peer's own close
    // cannot be what woke the reader.
    if (ending == Ending::ServiceClosesIt || ending == Ending::ServiceDisposed) ::close(fd);
    service->Dispose();
  }
}

}  // namespace
}  // namespace Corvane::Testing
