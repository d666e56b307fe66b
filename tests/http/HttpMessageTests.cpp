/*
 * Checks HTTP requests and responses as text, without sockets: header bytes are parsed into
 * messages and messages are written back to bytes. The Parse helper supplies parsed messages to
 * the tests, which then look at properties, headers, query, forms, ranges or multipart parts. A
 * recurring theme is where decoding and encoding happen, since a query is split before it is
 * decoded and text the caller gave as a target is not encoded twice. Expected outputs are mostly
 * compared byte for byte, so header order, spacing and default values are part of what is fixed
 * here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/helpers/HttpTools.h>
#include <corvane/http/messages/HttpRange.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>

namespace Corvane {
namespace {

// Parses a complete header and returns the message, with any body left for the caller to set. The
// block only views the local bytes, so both last just for this call.
template <class T>
std::shared_ptr<T> Parse(const std::string& text) {
  auto message = std::make_shared<T>();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  ByteBlock block{std::span<uint8_t>(bytes)};
  EXPECT_TRUE(message->ParsingHeader(block, static_cast<int32_t>(bytes.size())));
  return message;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(HttpRequestParsing, StartLineAndQueryAreSplitBeforeDecoding) {
  struct Case {
    std::string line;
    std::string method, url, path, version;
    std::vector<std::pair<std::string, std::string>> query;
  };
  // Splitting comes first, so the %26 in "/p?q=%26x" ends up as "&" inside the value of q instead
  // of starting a new entry. The URL column shows the path decoded but the query as sent. A plus
  // sign in the path stays a plus sign.
  const std::vector<Case> cases = {
      {"GET /a%20b?x=1&y=2 HTTP/1.1", "GET", "/a b?x=1&y=2", "/a b", "1.1", {{"x", "1"}, {"y", "2"}}},
      {"get   /p   HTTP/1.0", "GET", "/p", "/p", "1.0", {}},
      {"GET /p?q=%26x HTTP/1.1", "GET", "/p?q=%26x", "/p", "1.1", {{"q", "&x"}}},
      {"GET /p?a=%3D&b=c?d HTTP/1.1", "GET", "/p?a=%3D&b=c?d", "/p", "1.1", {{"a", "="}, {"b", "c?d"}}},
      {"POST /x+y HTTP/1.1", "POST", "/x+y", "/x+y", "1.1", {}},
      {"GET /p HTTP/1.1/2", "GET", "/p", "/p", "1.1", {}},
  };
  for (const auto& c : cases) {
    auto request = Parse<HttpRequest>(c.line + "\r\nHost: h\r\n\r\n");
    EXPECT_EQ(request->Method(), c.method) << c.line;
    EXPECT_EQ(request->URL(), c.url) << c.line;
    EXPECT_EQ(request->RelativeURL(), c.path) << c.line;
    EXPECT_EQ(request->ProtocolVersion(), c.version) << c.line;
    for (const auto& [name, value] : c.query) EXPECT_EQ(request->Query().Get(name), value) << c.line;
    // With no expected entries the loop above never calls Query(), so HasQuery is asked of an
    // untouched request.
    if (c.query.empty()) {
      EXPECT_FALSE(request->HasQuery()) << c.line;
    }
  }
}

TEST(HttpRequestParsing, MalformedStartLinesAndLengthsFail) {
  // In order: no target, a length that is not a number, a negative one, one too large for 64 bits,
  // two that disagree, and a lone line feed inside a header value.
  const std::vector<std::string> bad = {
      "GET\r\nHost: h\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
      "GET / HTTP/1.1\r\nX: a\nContent-Length: 5\r\n\r\n",
  };
  for (const auto& text : bad) {
    HttpRequest request;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ByteBlock block{std::span<uint8_t>(bytes)};
    EXPECT_THROW(request.ParsingHeader(block, static_cast<int32_t>(bytes.size())), FormatException) << text;
  }
  // Two equal lengths are accepted, in contrast to 5 and 6 above, and their names match whatever
  // the case.
  auto repeated = Parse<HttpRequest>("POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\n");
  EXPECT_EQ(repeated->ContentLength(), 5);
  // Empty lines ahead of the start line are skipped.
  auto leading = Parse<HttpRequest>("\r\n\r\nGET /after HTTP/1.1\r\n\r\n");
  EXPECT_EQ(leading->RelativeURL(), "/after");
}

TEST(HttpRequestParsing, HeadersAreTrimmedLowerCasedAndJoined) {
  // The line with an empty name and the one without a colon are dropped without an error, which
  // leaves three keys in order of arrival. A header with an empty value is kept.
  auto request = Parse<HttpRequest>(
      "GET / HTTP/1.1\r\nContent-Type:  text/html \r\nX-Empty:\r\n:abc\r\nabc\r\nSet-Cookie: "
      "a\r\nSet-Cookie: b\r\n\r\n");
  EXPECT_EQ(request->ContentType(), "text/html");
  EXPECT_EQ(request->GetHeader("x-empty"), "");
  EXPECT_EQ(request->GetHeader(HttpHeaders::SetCookie), "a,b");
  EXPECT_EQ(request->Headers().AllKeys(),
            (std::vector<std::string>{"content-type", "x-empty", "set-cookie"}));
}

TEST(HttpRequestParsing, KeepAliveIsTheHttp11Default) {
  // Under 1.1 the connection is kept unless "close" appears, in whatever case and also within a
  // list. Under 1.0 it is not kept even when the peer asks for it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: CLOSE\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
  };
  for (const auto& [text, keepAlive] : cases)
    EXPECT_EQ(Parse<HttpRequest>(text)->KeepAlive(), keepAlive) << text;
}

TEST(HttpResponseParsing, StatusLineAndChunkFlag) {
  auto notFound = Parse<HttpResponse>("HTTP/1.1 404 Not Found\r\n\r\n");
  EXPECT_EQ(notFound->StatusCode(), "404");
  EXPECT_EQ(notFound->StatusMessage(), "Not Found");
  auto bare = Parse<HttpResponse>("HTTP/1.1 200\r\n\r\n");
  EXPECT_EQ(bare->StatusMessage(), "");
  EXPECT_TRUE(Parse<HttpResponse>("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n")->IsChunk());
  // The flag is set only when chunked is the whole value, ignoring case; a list that ends in
  // chunked does not set it.
  EXPECT_FALSE(Parse<HttpResponse>("HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, chunked\r\n\r\n")->IsChunk());
}

TEST(HttpRequestWriting, TargetQueryAndFraming) {
  HttpRequest plain;
  AsGet(plain);
  // With no URL set, the target falls back to "/".
  EXPECT_EQ(plain.ToString(), "GET / HTTP/1.1\r\n\r\n");

  HttpRequest touched;
  AsGet(touched).SetUrl("/p");
  // Merely asking for the query creates an empty one, and the target is then written with a bare
  // "?".
  touched.Query();
  EXPECT_EQ(touched.ToString(), "GET /p? HTTP/1.1\r\n\r\n");

  HttpRequest given;
  // The path is percent-encoded byte by byte, while the query goes out as given: %41 does not
  // become %2541, the valueless flag stays, and both entries for a survive.
  AsGet(given).SetUrl("/a b/\xE4\xB8\xAD?flag&a=1&a=2&x=%41");
  EXPECT_EQ(given.ToString(), "GET /a%20b/%E4%B8%AD?flag&a=1&a=2&x=%41 HTTP/1.1\r\n\r\n");

  HttpRequest added;
  AsGet(added).SetUrl("/s");
  // A space in an added value is written as %20, not as a plus sign, and the ampersand is encoded
  // so it cannot separate entries.
  added.Query().Add("q", "a&b c");
  EXPECT_EQ(added.ToString(), "GET /s?q=a%26b%20c HTTP/1.1\r\n\r\n");

  // Once Query changes, what SetUrl gave still goes out undecoded and unmerged; only the new
  // entries are encoded.
  HttpRequest extended;
  AsGet(extended).SetUrl("/q?x=%41&a=1&a=2");
  extended.Query().Add("a", "3&");
  extended.Query().Add("b", "c d");
  EXPECT_EQ(extended.ToString(), "GET /q?x=%41&a=1&a=2&a=3%26&b=c%20d HTTP/1.1\r\n\r\n");

  // A peer's query is held decoded, so a changed one is encoded whole.
  auto parsed = Parse<HttpRequest>("GET /q?x=%26 HTTP/1.1\r\n\r\n");
  parsed->Query().Add("y", "1");
  EXPECT_EQ(parsed->ToString(), "GET /q?x=%26&y=1 HTTP/1.1\r\n\r\n");

  HttpRequest body;
  AsPost(body).SetUrl("/e");
  // The 99 set by hand must give way to the real body length of 5.
  SetHeader(body, "Content-Length", "99");
  SetContent(body, "hello");
  const std::string once = body.ToString();
  EXPECT_EQ(once, "POST /e HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello");
  // Writing must leave the request unchanged, so a second pass gives the same text.
  EXPECT_EQ(body.ToString(), once);
}

TEST(HttpRequestWriting, LineBreaksCannotInjectHeaders) {
  HttpRequest method;
  AsMethod(method, "GET / HTTP/1.1\r\nX: y");
  // The setter accepts the text; the refusal comes when the request is written.
  EXPECT_THROW(method.ToString(), ArgumentException);
  HttpRequest header;
  SetHeader(AsGet(header), "x-a", "1\r\nx-b: 2");
  EXPECT_THROW(header.ToString(), ArgumentException);
  HttpRequest target;
  AsGet(target).SetUrl("/a\r\nX: y");
  // A target is encoded rather than refused, so the line break turns into %0D%0A and stays on the
  // start line.
  EXPECT_EQ(target.ToString(), "GET /a%0D%0AX:%20y HTTP/1.1\r\n\r\n");
  HttpResponse status;
  status.SetStatusMessage("bad\r\nX: y");
  // The carriage return and the line feed each become a space, hence the two spaces after "bad".
  EXPECT_EQ(Text(status.BuildAsBytes()), "HTTP/1.1 200 bad  X: y\r\ncontent-length: 0\r\n\r\n");
}

TEST(HttpResponseWriting, OneFramingHeaderFromTheProperties) {
  HttpResponse empty;
  // A response without a body still states a length of 0, so the client knows where it ends.
  EXPECT_EQ(Text(empty.BuildAsBytes()), "HTTP/1.1 200 Success\r\ncontent-length: 0\r\n\r\n");
  HttpResponse noContent;
  noContent.SetStatusCode("204");
  // A 204 response never has a body, so no framing header is written.
  EXPECT_EQ(Text(noContent.BuildAsBytes()), "HTTP/1.1 204 Success\r\n\r\n");
  HttpResponse chunked;
  chunked.SetIsChunk(true);
  SetContent(chunked, "hello");
  SetHeader(chunked, "content-length", "5");
  // The chunk flag wins over the content-length header set by hand, as a message must not carry
  // both. The body goes out as one chunk of 5 bytes and the closing chunk of size 0.
  EXPECT_EQ(Text(chunked.BuildAsBytes()),
            "HTTP/1.1 200 Success\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
  HttpResponse cookies;
  SetHeader(cookies, HttpHeaders::SetCookie, "a=1");
  SetHeader(cookies, HttpHeaders::SetCookie, "b=2");
  // Each cookie gets its own line, because a cookie may itself contain a comma and a joined line
  // could not be split again. GetHeader still joins them for reading.
  EXPECT_EQ(Text(cookies.BuildAsBytes()),
            "HTTP/1.1 200 Success\r\ncontent-length: 0\r\nset-cookie: a=1\r\nset-cookie: b=2\r\n\r\n");
  EXPECT_EQ(cookies.GetHeader(HttpHeaders::SetCookie), "a=1,b=2");
}

TEST(HttpResponseWriting, AnsweredOnce) {
  HttpResponse response;
  response.Answer();
  // Answering again is allowed; it is building an answered response that throws.
  response.Answer();
  EXPECT_TRUE(response.Responsed());
  ByteBlock block(1024);
  try {
    response.Build(block);
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "该对象已被响应。");
  }
}

TEST(HttpHelpers, HeadersStatusAndPages) {
  HttpRequest request;
  InitHeaders(request);
  EXPECT_EQ(
      request.ToString(),
      " / HTTP/1.1\r\nconnection: keep-alive\r\npragma: no-cache\r\nuser-agent: Corvane.Http\r\naccept: "
      "*/*\r\naccept-encoding: identity\r\n\r\n");
  // Setting an ordinary header twice appends to it, with a comma between the values.
  SetHeader(request, "X-Token", "a");
  SetHeader(request, "X-Token", "b");
  EXPECT_EQ(request.GetHeader("x-token"), "a,b");

  HttpResponse response;
  // Applied twice to show that Server and Date are replaced, not appended to: the server value
  // must hold no comma, and the first comma in the date must be the one after the weekday.
  SetStatus(SetStatus(response), "201", "Created");
  EXPECT_EQ(response.StatusCode(), "201");
  EXPECT_EQ(response.GetHeader(HttpHeaders::Server)->find(','), std::string::npos);
  EXPECT_TRUE(std::regex_match(*response.GetHeader(HttpHeaders::Server),
                               std::regex(R"(Corvane\.Http \d+\.\d+\.\d+\.\d+)")))
      << *response.GetHeader(HttpHeaders::Server);
  EXPECT_EQ(response.GetHeader(HttpHeaders::Date)->find(','), 3u);  // "Fri, 06 Mar ..." has one comma

  HttpResponse page;
  UrlNotFind(page);
  const std::string text = Text(page.BuildAsBytes());
  // Only the start and the end are compared, so other headers may stand between them. The page is
  // 54 bytes long, matching the stated length.
  EXPECT_TRUE(text.starts_with(
      "HTTP/1.1 404 Not Found\r\ncontent-length: 54\r\ncontent-type: text/html;charset=utf-8\r\n"))
      << text;
  EXPECT_TRUE(text.ends_with("<html><body><h1>404 -PYRN Not Found</h1></body></html>"));

  HttpResponse twice;
  FromText(FromJson(twice, "{}"), "x");
  // The later helper replaces the content type instead of joining the two.
  EXPECT_EQ(twice.GetHeader(HttpHeaders::ContentType), "text/plain;charset=UTF-8");
}

TEST(HttpHelpers, EnumerationsReadByNameOrNumber) {
  // Names are trimmed but must match in case, so "host" fails. Numbers may carry one plus sign and
  // must fit in a byte.
  const std::vector<std::pair<std::string, std::optional<HttpHeaders>>> cases = {
      {"Host", HttpHeaders::Host},
      {" ContentDisposition ", HttpHeaders::ContentDisposition},
      {"28", HttpHeaders::Host},
      {"+5", HttpHeaders::Trailer},
      {"200", static_cast<HttpHeaders>(200)},  // a number need not name a member
      {"host", std::nullopt},
      {"300", std::nullopt},  // beyond the one-byte enumeration
      {"-1", std::nullopt},
      {"+-1", std::nullopt},
      {"5x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    // Starts from a value that no case expects, so the check below proves that a failed parse
    // leaves the result untouched.
    HttpHeaders result = HttpHeaders::Via;
    EXPECT_EQ(GetEnum(text, result), expected.has_value()) << text;
    EXPECT_EQ(result, expected.value_or(HttpHeaders::Via)) << text;
  }
}

TEST(HttpHelpers, ContentTypesAndBoundaries) {
  EXPECT_EQ(HttpTools::GetContentTypeFromExtension(".PNG"), "image/png");
  EXPECT_EQ(HttpTools::GetContentTypeFromExtension(".H264"), "video/H264");
  // An extension missing from the table falls back to the general binary type, as does an empty
  // one.
  EXPECT_EQ(HttpTools::GetContentTypeFromExtension(".jpeg"), "application/octet-stream");
  EXPECT_EQ(HttpTools::GetContentTypeFromExtension(""), "application/octet-stream");
  // Inside quotes the equals sign and the semicolon belong to the boundary; outside them a
  // semicolon ends it. The parameter may stand anywhere and in any case.
  const std::vector<std::pair<std::string, std::string>> boundaries = {
      {"multipart/form-data; boundary=abc", "abc"},
      {"multipart/form-data; boundary=abc; charset=utf-8", "abc"},
      {"multipart/form-data; boundary=\"a=b;c\"", "a=b;c"},
      {"multipart/form-data; charset=utf-8; Boundary=x", "x"},
      {"text/plain", ""},
  };
  for (const auto& [type, boundary] : boundaries) {
    HttpRequest request;
    request.SetContentType(type);
    EXPECT_EQ(GetBoundary(request), boundary) << type;
  }
  HttpResponse response;
  SetContentTypeFromFileName(response, "a b.txt");
  // The space in the file name is written as a plus sign.
  EXPECT_EQ(response.GetHeader(HttpHeaders::ContentDisposition), "attachment;filename=a+b.txt");
}

TEST(HttpRanges, UsablePiecesOnly) {
  struct Case {
    std::string text;
    int64_t size;
    std::vector<std::pair<int64_t, int64_t>> ranges;
  };
  // Ends in the text are inclusive, results are a start and a length: 0-99 gives 100 bytes from 0.
  // With a size of 1000, -100 means the last 100 bytes, from 900, and 500- runs to the end. In the
  // last case the non-numeric, reversed and overflowing pieces are skipped, and 5-6 still yields
  // two bytes from 5.
  const std::vector<Case> cases = {
      {"bytes=0-99", 1000, {{0, 100}}},
      {"bytes=-100", 1000, {{900, 100}}},
      {"bytes=500-", 1000, {{500, 500}}},
      {"bytes=0-9, 20-29", 100, {{0, 10}, {20, 10}}},
      {"bytes=a", 1000, {}},
      {"0-99", 1000, {}},
      {"bytes=x-5,9-3,99999999999999999999-1,5-6", 100, {{5, 2}}},
  };
  for (const auto& c : cases) {
    const auto ranges = HttpRange::GetRanges(c.text, c.size);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same counter.
    ASSERT_EQ(ranges.size(), c.ranges.size()) << c.text;
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].Start, c.ranges[i].first) << c.text;
      EXPECT_EQ(ranges[i].Length, c.ranges[i].second) << c.text;
    }
  }
}

TEST(HttpForms, UrlEncodedBodiesAreDecoded) {
  auto request = Parse<HttpRequest>(
      "POST / HTTP/1.1\r\nContent-Type: Application/X-WWW-Form-Urlencoded; charset=UTF-8\r\n\r\n");
  // A plus sign decodes to a space and %26%3D to "&=", after the split. The entry without a name
  // and the one without an equals sign are not kept, so the count is 2.
  SetContent(*request, "a=1+2&b=%26%3D&=x&c");
  EXPECT_EQ(request->Forms().Get("a"), "1 2");
  EXPECT_EQ(request->Forms().Get("b"), "&=");
  EXPECT_EQ(request->Forms().Count(), 2);
  auto other = Parse<HttpRequest>("POST / HTTP/1.1\r\nContent-Type: text/plain\r\n\r\n");
  SetContent(*other, "a=1");
  // The same kind of body under another content type yields no form entries.
  EXPECT_EQ(other->Forms().Count(), 0);
}

TEST(HttpBodies, ReadServesTheKeptBodyAndTheEndIsSticky) {
  HttpRequest request;
  SetContent(request, "abc");
  // Two bytes of room for a body of three gives reads of 2, 1 and 0, and a further read stays at
  // 0. Reading to the end does not use the body up: TryGetContent still returns all of it.
  std::vector<uint8_t> buffer(2);
  EXPECT_EQ(request.Read(buffer), 2);
  EXPECT_EQ(request.Read(buffer), 1);
  EXPECT_EQ(request.Read(buffer), 0);
  EXPECT_EQ(request.Read(buffer), 0);
  std::vector<uint8_t> body;
  EXPECT_TRUE(request.TryGetContent(body));
  EXPECT_EQ(Text(body), "abc");
}

std::shared_ptr<HttpRequest> Multipart(const std::string& boundary, const std::string& body) {
  auto request = Parse<HttpRequest>(
      "POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n\r\n");
  SetContent(*request, body);
  return request;
}

TEST(HttpMultipart, PartsHeadersAndData) {
  // The "--b" in the middle of a line is data, since a marker counts only at the start of a line.
  // The line break before a marker belongs to the marker, so it is not in the first part's data,
  // and the second part is empty.
  auto request = Multipart("b",
                           "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a=b;c.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\nline--b inside\r\nmore\r\n"
                           "--b\r\nContent-Disposition: form-data; name=\"g\"\r\n\r\n\r\n--b--\r\n");
  auto collection = GetMultifileCollection(request);
  ASSERT_TRUE(collection);
  const auto files = collection->Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]->Name(), "f");
  EXPECT_EQ(files[0]->FileName(), "a=b;c.txt");
  EXPECT_EQ(files[0]->ContentType(), "text/plain");
  EXPECT_EQ(files[0]->ContentDisposition(), "form-data");
  EXPECT_EQ(Text(files[0]->Data()), "line--b inside\r\nmore");
  EXPECT_EQ(files[1]->Name(), "g");
  EXPECT_EQ(files[1]->Length(), 0);
}

TEST(HttpMultipart, FramingFailures) {
  // A closing marker alone is a valid form with no parts, unlike a body without a marker.
  EXPECT_TRUE(GetMultifileCollection(Multipart("b", "--b--\r\n"))->Files().empty());
  try {
    GetMultifileCollection(Multipart("b", "no marker"))->Files();
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "没有发现由Boundary包裹的数据。");
  }
  // In both bodies the part runs into the closing marker before the empty line that should end its
  // headers.
  EXPECT_THROW(GetMultifileCollection(Multipart("b", "--b\r\n--b--"))->Files(), FormatException);
  EXPECT_THROW(GetMultifileCollection(Multipart("b", "--b\r\nX: y\r\n--b--"))->Files(), FormatException);
}

}  // namespace
}  // namespace Corvane
