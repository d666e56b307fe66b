#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

#include "http/HttpTestSupport.h"

namespace Corvane::Testing {
namespace {

class HttpServiceTest : public ::testing::Test {
 protected:
  std::string m_file = MakeFile("page.bin", 1000);
  RunningHttpService m_http{m_file};

  std::string Curl(const std::string& arguments, int* status = nullptr) {
    return RunCommand("curl -s --max-time 10 " + arguments + " 2>&1", status);
  }
  // Runs Python code with PORT bound to the service's port; its output.
  std::string Python(const std::string& code) {
    const std::string script =
        "import http.client, socket\nPORT = " + std::to_string(m_http.Port) + "\n" + code;
    const std::string path = MakeFile("script.py", 0);
    std::ofstream(path) << script;
    return RunCommand("timeout 20 python3 " + path + " 2>&1");
  }
};

TEST_F(HttpServiceTest, CurlReusesTheConnectionAcrossRequests) {
  const std::string out = Curl("-v " + m_http.Url("/hello") + " " + m_http.Url("/hello"));
  EXPECT_NE(out.find("hi* Found bundle"), std::string::npos) << out;
  EXPECT_NE(out.find("Re-using existing connection"), std::string::npos) << out;
}

TEST_F(HttpServiceTest, CurlHeadAndRangesOfAFile) {
  const std::string head = Curl("-I " + m_http.Url("/file"));
  EXPECT_NE(head.find("content-length: 1000"), std::string::npos) << head;
  EXPECT_NE(head.find("accept-ranges: bytes"), std::string::npos) << head;

  const std::string part = Curl("-r 100-199 " + m_http.Url("/file"));
  EXPECT_TRUE(part == ReadFile(m_file).substr(100, 100)) << part.size();
  const std::string suffix = Curl("-r -2000 " + m_http.Url("/file"));
  EXPECT_TRUE(suffix == ReadFile(m_file)) << suffix.size();
  const std::string beyond = Curl("-i -r 1000- " + m_http.Url("/file"));
  EXPECT_NE(beyond.find("HTTP/1.1 416"), std::string::npos) << beyond;
  EXPECT_NE(beyond.find("content-range: bytes */1000"), std::string::npos) << beyond;
}

TEST_F(HttpServiceTest, CurlChunkedAndMultipartUploads) {
  const std::string body = MakeFile("upload.txt", 70000);
  const std::string echoed =
      Curl("-H 'Transfer-Encoding: chunked' --data-binary @" + body + " " + m_http.Url("/echo"));
  EXPECT_TRUE(echoed == ReadFile(body)) << echoed.size();
  const std::string parts = Curl("-F f=@" + body + " -F 'g=value' " + m_http.Url("/upload"));
  EXPECT_EQ(parts, "f:upload.txt:70000\ng::5\n");
}

TEST_F(HttpServiceTest, PythonKeepAliveHeadChunkedAndTheDefaultPlugin) {
  const std::string out = Python(R"(
c = http.client.HTTPConnection("127.0.0.1", PORT, timeout=5)
c.request("HEAD", "/file"); r = c.getresponse(); print(r.status, r.getheader("content-length"), len(r.read()))
c.request("GET", "/hello"); r = c.getresponse(); print(r.status, r.read().decode())
c.request("POST", "/echo", body=iter([b"ab", b"cd"]), encode_chunked=True); r = c.getresponse(); print(r.read().decode())
c.request("GET", "/nothing"); r = c.getresponse(); print(r.status, r.reason, r.getheader("content-type"))
r.read()
c.request("HEAD", "/nothing"); r = c.getresponse(); print(r.status, len(r.read()))
c.request("OPTIONS", "/x"); r = c.getresponse(); print(r.status, r.getheader("content-length"), r.getheader("allow"))
r.read()
c.request("DELETE", "/x"); r = c.getresponse(); print(r.status); r.read()
print("one connection", c.sock is not None)
)");
  EXPECT_EQ(out,
            "200 1000 0\n200 hi\nabcd\n404 Not Found text/html;charset=utf-8\n404 0\n200 0 OPTIONS, GET, "
            "POST\n404\n"
            "one connection True\n");
}

TEST_F(HttpServiceTest, Http10AndCloseRequestsAreClosedAfterTheResponse) {
  const std::string out = Python(R"(
for request in [b"GET /hello HTTP/1.0\r\n\r\n", b"GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n"]:
    s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
    s.sendall(request)
    data = b""
    while True:
        chunk = s.recv(4096)
        if not chunk: break
        data += chunk
    print(b"connection: close" in data, data.endswith(b"hi"))
)");
  EXPECT_EQ(out, "True True\nTrue True\n");
}

TEST_F(HttpServiceTest, AMalformedRequestGets400AndACloseAndNothingSmuggled) {
  const std::string out = Python(R"(
s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
s.sendall(b"POST /echo HTTP/1.1\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /hello HTTP/1.1\r\n\r\n")
data = b""
while True:
    chunk = s.recv(4096)
    if not chunk: break
    data += chunk
print(data.split(b"\r\n")[0].decode(), data.count(b"HTTP/1.1"))
)");
  EXPECT_EQ(out, "HTTP/1.1 400 Bad Request 1\n");
}

// Sends raw bytes and reads until the peer closes or stays quiet for a moment.
constexpr const char* kRawExchange = R"(
def exchange(data, quiet=1.0):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=quiet)
    s.sendall(data)
    got = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk: break
            got += chunk
    except socket.timeout:
        pass
    return got
)";

TEST_F(HttpServiceTest, StreamedResponsesOnTheWire) {
  const std::string out = Python(std::string(kRawExchange) + R"(
got = exchange(b"GET /chunks HTTP/1.1\r\n\r\n")
print(got.split(b"\r\n\r\n", 1)[1] == b"5\r\n" + b"a" * 5 + b"\r\n12C\r\n" + b"b" * 300 + b"\r\n0\r\n\r\n")
got = exchange(b"GET /fixed HTTP/1.1\r\n\r\n")
print(got.count(b"HTTP/1.1"), got.split(b"\r\n\r\n", 1)[1].decode())
got = exchange(b"GET /short HTTP/1.1\r\n\r\n", quiet=5)
print(b"content-length: 10" in got, got.split(b"\r\n\r\n", 1)[1].decode())
)");
  EXPECT_EQ(out, "True\n1 cccccceeee\nTrue ggg\n");
  EXPECT_EQ(m_http.Pages->Notes(),
            (std::vector<std::string>{"写入的数据超过了声明的数据体长度。", "该对象已被响应。"}));
}

TEST_F(HttpServiceTest, BytesAfterAnUpgradeGoToTheNewAdapter) {
  const std::string out = Python(std::string(kRawExchange) + R"(
got = exchange(b"corvanerpc / HTTP/1.1\r\n\r\nHELLO")
print(got.split(b"\r\n")[0].decode())
)");
  EXPECT_EQ(out, "HTTP/1.1 200 Success\n");
  ASSERT_TRUE(m_http.Pages->UpgradedAdapter());
  EXPECT_EQ(m_http.Pages->UpgradedAdapter()->Received(), "HELLO");
}

TEST_F(HttpServiceTest, ABodyNobodyReadsIsDroppedWithoutStalling) {
  const std::string out = Python(R"(
import time
c = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
start = time.time()
c.request("POST", "/nowhere", body=b"z" * 5000000); r = c.getresponse(); r.read(); print(r.status)
c.request("GET", "/hello"); r = c.getresponse(); print(r.read().decode(), time.time() - start < 5)
)");
  EXPECT_EQ(out, "404\nhi True\n");
}

TEST_F(HttpServiceTest, AnAnswerWithoutHandledIsSentOnce) {
  const std::string out = Python(std::string(kRawExchange) + R"(
got = exchange(b"GET /unhandled HTTP/1.1\r\n\r\nGET /hello HTTP/1.1\r\n\r\n")
print(got.count(b"HTTP/1.1 "), got.split(b"\r\n\r\n")[1][:4].decode())
)");
  EXPECT_EQ(out, "2 once\n");
}

TEST_F(HttpServiceTest, AConnectionStreamsARequestBody) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(m_http.Port));
  auto tcp = std::make_shared<TcpClient>();
  std::mutex mutex;
  std::condition_variable changed;
  std::string received;
  tcp->Received().Add([&](TcpClient&, ByteBlock* block, IRequestInfo*) {
    std::lock_guard lock(mutex);
    received.append(reinterpret_cast<const char*>(block->Buffer()), static_cast<size_t>(block->Len()));
    changed.notify_all();
  });
  tcp->Setup(config);
  tcp->Connect();
  auto post = std::make_shared<HttpRequest>(std::static_pointer_cast<ITcpClientBase>(tcp), false);
  InitHeaders(AsPost(*post)).SetUrl("/echo");
  SetContentLength(*post, 8);
  post->WriteContent(std::vector<uint8_t>{'s', 't', 'r', 'e'});
  EXPECT_THROW(post->WriteContent(std::vector<uint8_t>(5, 'x')), OverlengthException);
  post->WriteContent(std::vector<uint8_t>{'a', 'm', 'e', 'd'});
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return received.ends_with("streamed"); }))
      << received;
  lock.unlock();
  tcp->Dispose();
}

TEST(HttpHelpersOnFiles, ALoadedFileIsLimitedToOneMebibyte) {
  HttpResponse built;
  FromFile(built, MakeFile("small.bin", 1048576), nullptr);
  EXPECT_EQ(built.ContentLength(), 1048576);
  HttpResponse tooLarge;
  EXPECT_THROW(FromFile(tooLarge, MakeFile("large.bin", 1048577), nullptr), OverlengthException);
  EXPECT_THROW(HttpContext(nullptr), ArgumentNullException);
}

TEST_F(HttpServiceTest, StalledConnectionsDoNotDelayAnotherClient) {
  std::vector<int> stalled;
  for (int i = 0; i < 1000; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_http.Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const char* partial = i % 2 == 0 ? "GET /hello HTTP/1.1\r\nHost: x"
                                     : "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nab";
    ASSERT_GT(send(fd, partial, strlen(partial), 0), 0);
    stalled.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Curl(m_http.Url("/hello")), "hi");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  for (const int fd : stalled) close(fd);
}

}  // namespace
}  // namespace Corvane::Testing
