/*
 * Runs the HTTP client against a Python server in a child process, directly and through a CONNECT
 * proxy, and against the library's own service in this process. Small helpers build a configured
 * client and a GET request and turn a thrown exception into its text. The tests centre on what
 * happens to a connection between requests: when it can carry the next one, and when a late or
 * unread answer must not be taken for another request's. The last test needs no network and checks
 * how a Basic challenge is turned into an authorization value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/http/client/AuthenticationChallenge.h>
#include <corvane/http/client/HttpClientBase.h>

#include "http/HttpTestSupport.h"

namespace Corvane::Testing {
namespace {

// The optional callback runs after the remote host is set and before the client is built, so a
// proxy set there is in place from the first connection.
std::shared_ptr<HttpClient> ConnectedClient(int port, std::function<void(CorvaneConfig&)> configure = {}) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(port));
  if (configure) configure(*config);
  return BuildWithHttpClient(config);
}

std::shared_ptr<HttpRequest> Get(const std::string& path, int port) {
  auto request = std::make_shared<HttpRequest>();
  InitHeaders(AsGet(*request)).SetUrl(path);
  SetHost(*request, "127.0.0.1:" + std::to_string(port));
  return request;
}

// Gives an empty string when nothing is thrown, so comparing with a message also fails if the
// action succeeds.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// Members are initialised in the order declared: the file must exist first, since the server is
// started on its parent directory. Each test gets its own server.
class HttpClientAgainstPython : public ::testing::Test {
 protected:
  std::string m_file = MakeFile("served.bin", 300000);
  PortChild m_server{
      {"python3", PeersScript(), "server", std::filesystem::path(m_file).parent_path().string()}};
};

TEST_F(HttpClientAgainstPython, ReadsWholeAndStreamedBodiesOnOneConnection) {
  auto client = ConnectedClient(m_server.Port());
  for (int round = 0; round < 3; ++round) {
    auto request = Get("/served.bin", m_server.Port());
    auto response = client->RequestContent(*request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->StatusCode(), "200");
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes.
    EXPECT_TRUE(GetBody(*response) == ReadFile(m_file));
  }
  auto head = Get("/served.bin", m_server.Port());
  AsMethod(*head, "HEAD");
  auto headResponse = client->Request(*head);
  // The length comes from the header alone; a HEAD response announces 300000 bytes but carries no
  // body.
  EXPECT_EQ(headResponse->ContentLength(), 300000);
  EXPECT_EQ(GetBody(*headResponse), "");

  auto streamed = Get("/served.bin", m_server.Port());
  auto response = client->Request(*streamed);
  std::string body;
  // The body does not divide evenly by 7000, so at least 43 reads are needed and they cannot all
  // fill the buffer. Only the first count bytes of it are valid after each one.
  std::vector<uint8_t> buffer(7000);
  for (int32_t count = 0; (count = response->Read(buffer)) > 0;)
    body.append(buffer.begin(), buffer.begin() + count);
  EXPECT_TRUE(body == ReadFile(m_file));
  // Sent after the streamed body was read to its end, so leftover bytes would show up here as a
  // wrong answer.
  auto missing = Get("/missing", m_server.Port());
  EXPECT_EQ(client->RequestContent(*missing)->StatusCode(), "404");
}

TEST_F(HttpClientAgainstPython, GoesThroughAConnectProxy) {
  PortChild proxy{{"python3", PeersScript(), "proxy"}};
  auto client = ConnectedClient(m_server.Port(), [&](CorvaneConfig& config) {
    SetHttpProxy(config, HttpProxy(IPHost("127.0.0.1", proxy.Port())));
  });
  auto request = Get("/served.bin", m_server.Port());
  EXPECT_TRUE(GetBody(*client->RequestContent(*request)) == ReadFile(m_file));
  // The client goes on reporting the target server as its remote host, not the proxy it is
  // connected to.
  EXPECT_EQ(client->RemoteIPHost()->Port(), m_server.Port());
}

TEST_F(HttpClientAgainstPython, AnswersTheProxysBasicChallenge) {
  PortChild proxy{{"python3", PeersScript(), "proxy", "user:secret"}};
  auto withCredential = ConnectedClient(m_server.Port(), [&](CorvaneConfig& config) {
    SetHttpProxy(config, HttpProxy(IPHost("127.0.0.1", proxy.Port()), "user", "secret"));
  });
  auto request = Get("/served.bin", m_server.Port());
  EXPECT_EQ(withCredential->RequestContent(*request)->StatusCode(), "200");

  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(m_server.Port()));
  SetHttpProxy(*config, HttpProxy(IPHost("127.0.0.1", proxy.Port())));
  // Set up by hand rather than through ConnectedClient, so that Connect runs inside ErrorOf.
  auto without = std::make_shared<HttpClient>();
  without->Setup(config);
  EXPECT_EQ(ErrorOf([&] { without->Connect(); }), "未指定代理的凭据。");
  EXPECT_FALSE(without->Online());
  // The failed attempt went to the proxy, yet the remote host must still name the target
  // afterwards.
  EXPECT_EQ(without->RemoteIPHost()->Port(), m_server.Port());

  // The client shares this configuration object, so the changed proxy takes effect at the next
  // Connect without another Setup.
  SetHttpProxy(*config, HttpProxy(IPHost("127.0.0.1", proxy.Port()), "user", "wrong"));
  EXPECT_EQ(ErrorOf([&] { without->Connect(); }), "Proxy Authentication Required");
}

TEST_F(HttpClientAgainstPython, ConnectsAgainWhenTheProxyClosesAfterItsChallenge) {
  // The proxy answers its 407 as HTTP/1.0 and closes without saying so.
  PortChild proxy{{"python3", PeersScript(), "proxy", "user:secret", "close"}};
  auto client = ConnectedClient(m_server.Port(), [&](CorvaneConfig& config) {
    SetHttpProxy(config, HttpProxy(IPHost("127.0.0.1", proxy.Port()), "user", "secret"));
  });
  auto request = Get("/served.bin", m_server.Port());
  EXPECT_TRUE(GetBody(*client->RequestContent(*request)) == ReadFile(m_file));
}

TEST(HttpClient, RequestsThatWaitForNoAnswerKeepTheirConnection) {
  RunningHttpService http(MakeFile("t.bin", 10));
  auto client = ConnectedClient(http.Port);
  std::atomic<int> drops{0};
  client->Disconnected().Add([&](ITcpClientBase&, DisconnectEventArgs&) { ++drops; });
  auto silent = Get("/silent", http.Port);
  // Passing true sends the request without waiting for its response.
  client->Request(*silent, true);
  client->Request(*silent, true);
  EXPECT_EQ(drops.load(), 0);
  // A request that waits cannot be sure which answer is its own while the silent ones owe theirs.
  auto hello = Get("/hello", http.Port);
  // The right answer and exactly one disconnect together show that the client gave up the
  // connection with two answers outstanding and asked on a new one.
  EXPECT_EQ(GetBody(*client->RequestContent(*hello)), "hi");
  EXPECT_EQ(drops.load(), 1);
}

TEST(HttpClient, TimeOutThenTheNextRequestIsNotAnsweredByTheLateResponse) {
  RunningHttpService http(MakeFile("t.bin", 10));
  auto client = ConnectedClient(http.Port);
  auto silent = Get("/silent", http.Port);
  // The wait ends after 200 ms with an exception. The response may still come later, and the next
  // request must not receive it.
  EXPECT_EQ(ErrorOf([&] { client->Request(*silent, false, std::chrono::milliseconds(200)); }), "操作超时");
  auto hello = Get("/hello", http.Port);
  EXPECT_EQ(GetBody(*client->RequestContent(*hello)), "hi");
  auto again = Get("/hello", http.Port);
  client->Request(*again, true);
  // Follows a request whose answer nobody waited for, so the client must again keep the two
  // answers apart.
  EXPECT_EQ(GetBody(*client->RequestContent(*hello)), "hi");
  std::stop_source stop;
  stop.request_stop();
  // A stop requested beforehand yields a null response rather than an exception, unlike the
  // time-out above, and the client stays usable.
  EXPECT_EQ(client->Request(*silent, false, std::chrono::milliseconds(5000), stop.get_token()), nullptr);
  EXPECT_EQ(GetBody(*client->RequestContent(*hello)), "hi");
}

TEST(HttpClient, ChunkedUploadAndEchoAgainstOurService) {
  RunningHttpService http(MakeFile("t.bin", 10));
  auto client = ConnectedClient(http.Port);
  HttpRequest post;
  InitHeaders(AsPost(post)).SetUrl("/echo");
  SetContent(post, std::string(100000, 'x'));
  EXPECT_EQ(GetBody(*client->RequestContent(post)).size(), 100000u);
}

TEST(AuthenticationChallenges, PickTheBasicOne) {
  const NetworkCredential credential("user", "pass");
  // Covers a comma inside a quoted realm, which must not split the challenge, a trailing comma, a
  // bare scheme name, and Basic listed after another scheme.
  const std::vector<std::string> accepted = {"Basic realm=\"x\"", "Basic", "Basic realm=\"a,b\",",
                                             "Digest realm=\"d\", nonce=\"n\", Basic realm=\"b\""};
  for (const auto& value : accepted) {
    AuthenticationChallenge challenge(value, credential);
    EXPECT_EQ(challenge.ToString(), "Basic dXNlcjpwYXNz") << value;
  }
  EXPECT_EQ(ErrorOf([&] { AuthenticationChallenge("Digest realm=\"d\"", credential); }), "该凭证类型不支持");
  // The user name given in the challenge replaces the credential's own, so the token differs from
  // the one above while the password is kept.
  EXPECT_EQ(AuthenticationChallenge("Basic username=\"other\"", credential).ToString(),
            "Basic b3RoZXI6cGFzcw==");
  // An empty user name and an absent one fail differently: the first with a sentence, the second
  // with the bare parameter name.
  EXPECT_EQ(ErrorOf([] { NetworkCredential("", "p"); }), "An empty string.");
  EXPECT_EQ(ErrorOf([] { NetworkCredential(std::nullopt, "p"); }), "username");
}

}  // namespace
}  // namespace Corvane::Testing
