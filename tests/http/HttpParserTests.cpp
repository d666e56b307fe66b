/*
 * Feeds raw byte streams to the server and client parsing adapters without a socket and compares
 * the messages they hand over. A feeder installs a receive callback, which reads each message's
 * body, reduces the message to three strings and stores them under a lock. The streams put several
 * messages back to back and are cut at chosen places, because a parser must give the same result
 * however the bytes arrive. Client parsing also depends on the method of each request sent, which
 * has to be registered before its response is fed.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>
#include <corvane/http/adapters/HttpServerDataHandlingAdapter.h>
#include <corvane/http/helpers/HttpExtensions.h>

namespace Corvane {
namespace {

// What a parser handed over: method or status, target, body (or "<lost>").
struct Parsed {
  std::string head;
  std::string target;
  std::string body;
  // Member-wise equality lets whole lists of messages be compared in one assertion.
  bool operator==(const Parsed&) const = default;
};

// Used by the test framework to print both lists when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Parsed& p) {
  return out << p.head << " " << p.target << " [" << p.body << "]";
}

// Drives an adapter on its own, as a connection would, and records what it hands over. Handlers
// may still run on the pool when the feeder goes, so what they write is shared with them.
template <class TAdapter>
class Feeder {
 public:
  Feeder() {
    m_adapter->SetReceivedCallBack([state = m_state](ByteBlock*, IRequestInfo* info) {
      auto* message = dynamic_cast<HttpBase*>(info);
      std::vector<uint8_t> body;
      // Reading may wait for bytes still to come, so it is done before the lock is taken;
      // Messages() can then be called meanwhile.
      const bool read = message->TryGetContent(body);
      Parsed parsed;
      if (auto* request = dynamic_cast<HttpRequest*>(message)) {
        parsed = {request->Method(), request->URL(), {}};
      } else if (auto* response = dynamic_cast<HttpResponse*>(message)) {
        parsed = {response->StatusCode(), response->StatusMessage(), {}};
      }
      // Keeps a body that could not be read to its end apart from one that is merely empty.
      parsed.body = read ? std::string(body.begin(), body.end()) : "<lost>";
      std::lock_guard lock(state->Mutex);
      state->Messages.push_back(parsed);
    });
  }
  void Feed(std::string_view bytes) {
    // The block needs writable bytes, and this copy ends with the call, so the adapter cannot rely
    // on it afterwards.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    ByteBlock block{std::span<uint8_t>(copy)};
    m_adapter->ReceivedInput(block);
  }
  std::vector<Parsed> Messages() {
    // Returns a copy taken under the lock, as a handler on the pool may be adding to the list.
    std::lock_guard lock(m_state->Mutex);
    return m_state->Messages;
  }
  std::shared_ptr<TAdapter> Adapter() const { return m_adapter; }

 private:
  struct State {
    std::mutex Mutex;
    std::vector<Parsed> Messages;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::shared_ptr<TAdapter> m_adapter = std::make_shared<TAdapter>();
};

// Four requests with nothing between them but one stray empty line. The chunked one carries an
// extension, a second chunk that begins with a space and a trailer.
const std::string kPipeline =
    "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n"
    "\r\nPOST /e HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
    "POST /c HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5;ext=1\r\nhello\r\n6\r\n "
    "world\r\n0\r\nX-Trailer: t\r\n\r\n"
    "DELETE /last HTTP/1.0\r\n\r\n";
// The chunks of 5 and 6 bytes join to "hello world"; neither the extension nor the trailer may
// leak into the body, and the empty line must not count as a request.
const std::vector<Parsed> kExpected = {
    {"GET", "/a?x=1", ""}, {"POST", "/e", "hello"}, {"POST", "/c", "hello world"}, {"DELETE", "/last", ""}};

TEST(HttpServerParser, ARequestStreamCutAtAnyByteParsesTheSame) {
  // The first and last cuts make one of the two pieces empty, so an empty block is covered too.
  for (size_t cut = 0; cut <= kPipeline.size(); ++cut) {
    Feeder<HttpServerDataHandlingAdapter> feeder;
    feeder.Feed(std::string_view(kPipeline).substr(0, cut));
    feeder.Feed(std::string_view(kPipeline).substr(cut));
    // There is no wait here: once the last byte has been fed, all four messages must already have
    // been recorded.
    ASSERT_EQ(feeder.Messages(), kExpected) << "cut at " << cut;
  }
  Feeder<HttpServerDataHandlingAdapter> drip;
  for (const char c : kPipeline) drip.Feed(std::string_view(&c, 1));
  EXPECT_EQ(drip.Messages(), kExpected);
}

TEST(HttpServerParser, MalformedFramingStopsParsingSoNothingIsSmuggled) {
  // Each stream hides a second request behind a first whose end is unclear: a length together with
  // chunked, chunked not last, two lengths in one header, an empty chunk size line, chunk data
  // without its line break, and a start line without a target.
  const std::vector<std::string> attacks = {
      "POST / HTTP/1.1\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /smuggled "
      "HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, identity\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 3, 4\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXX0\r\n\r\nGET /smuggled "
      "HTTP/1.1\r\n\r\n",
      "GET\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n",
  };
  for (const auto& attack : attacks) {
    Feeder<HttpServerDataHandlingAdapter> feeder;
    feeder.Feed(attack);
    // A well-formed request in a later block must be ignored as well, so the stop is lasting and
    // not just for the current block.
    feeder.Feed("GET /later HTTP/1.1\r\n\r\n");
    // The first message may or may not be reported; only the ones behind it are ruled out.
    for (const auto& parsed : feeder.Messages()) {
      EXPECT_NE(parsed.target, "/smuggled") << attack;
      EXPECT_NE(parsed.target, "/later") << attack;
    }
  }
}

TEST(HttpServerParser, AnOversizedHeaderIsDropped) {
  Feeder<HttpServerDataHandlingAdapter> feeder;
  // The header passes 1024 bytes while still unfinished. The empty line that arrives next must not
  // bring it back to life.
  feeder.Adapter()->SetMaxPackageSize(1024);
  feeder.Feed("GET / HTTP/1.1\r\nX: " + std::string(2000, 'a'));
  feeder.Feed("\r\n\r\n");
  EXPECT_TRUE(feeder.Messages().empty());
}

TEST(HttpClientParser, BodiesFollowTheRequestAndTheStatus) {
  Feeder<HttpClientDataHandlingAdapter> feeder;
  for (const char* method : {"HEAD", "GET", "GET", "GET", "CONNECT", "GET"})
    feeder.Adapter()->ExpectResponse(method);
  // Six methods meet six final responses in order. The 100 Continue uses up no method, and the
  // chunk size 1A is hexadecimal for the 26 letters.
  const std::string stream =
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"            // HEAD: no body
      "HTTP/1.1 100 Continue\r\n\r\n"                           // skipped
      "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n"  // no body
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n"
      "HTTP/1.1 201 Created\r\n\r\n"                 // 1.1, no framing: empty
      "HTTP/1.1 200 Connection established\r\n\r\n"  // CONNECT: no body
      "HTTP/1.0 200 OK\r\n\r\nuntil the close";
  // The first response is 38 bytes long, so a cut at 40 falls in the next status line. The last
  // cut leaves "ose" for the second block, inside the body that only the close ends.
  for (size_t cut : {size_t{0}, size_t{40}, stream.size() - 3}) {
    Feeder<HttpClientDataHandlingAdapter> run;
    for (const char* method : {"HEAD", "GET", "GET", "GET", "CONNECT", "GET"})
      run.Adapter()->ExpectResponse(method);
    run.Feed(std::string_view(stream).substr(0, cut));
    run.Feed(std::string_view(stream).substr(cut));
    // The last response is 1.0 and states no length, so the close is what completes its body.
    run.Adapter()->ConnectionClosed();
    // The last response is read on the pool until the close; wait for it.
    for (int i = 0; i < 200 && run.Messages().size() < 6; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<Parsed> expected = {{"200", "OK", ""},
                                          {"304", "Not Modified", ""},
                                          {"200", "OK", "abcdefghijklmnopqrstuvwxyz"},
                                          {"201", "Created", ""},
                                          {"200", "Connection established", ""},
                                          {"200", "OK", "until the close"}};
    EXPECT_EQ(run.Messages(), expected) << "cut at " << cut;
  }
}

TEST(HttpClientParser, ABodyCutByTheCloseIsLostNotComplete) {
  Feeder<HttpClientDataHandlingAdapter> feeder;
  feeder.Adapter()->ExpectResponse("GET");
  // The chunk announces 5 bytes and only 3 arrive before the close.
  feeder.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel");
  feeder.Adapter()->ConnectionClosed();
  for (int i = 0; i < 200 && feeder.Messages().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The message is still handed over, once, and its loss shows only when the body is read.
  ASSERT_EQ(feeder.Messages().size(), 1u);
  // A close completes a body without framing, as in the test above, but must fail one whose chunks
  // are unfinished.
  EXPECT_EQ(feeder.Messages()[0].body, "<lost>");
}

}  // namespace
}  // namespace Corvane
