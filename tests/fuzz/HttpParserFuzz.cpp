// Feeds the input to the server or the client HTTP parser twice, whole and cut into pieces, and
// checks that both hand over the same messages with the same bodies: a message may not depend on
// where the stream was cut. The parser's failures end a stream; they may not crash it.
//
// Input: [bit 0: client side; bits 1-3: the request method the client expects][piece length - 1][bytes...]

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>
#include <corvane/http/adapters/HttpServerDataHandlingAdapter.h>

using namespace Corvane;

namespace {

struct Record {
  std::mutex Mutex;
  std::vector<std::string> Messages;
};

std::shared_ptr<detail::HttpParserAdapter> NewAdapter(uint8_t selector,
                                                      const std::shared_ptr<Record>& record) {
  std::shared_ptr<detail::HttpParserAdapter> adapter;
  if (selector & 1) {
    auto client = std::make_shared<HttpClientDataHandlingAdapter>();
    static const char* kMethods[] = {"GET", "HEAD", "CONNECT", "POST", "GET", "PUT", "HEAD", "DELETE"};
    for (int i = 0; i < 64; ++i) client->ExpectResponse(kMethods[(selector >> 1) & 7]);
    adapter = client;
  } else {
    adapter = std::make_shared<HttpServerDataHandlingAdapter>();
  }
  adapter->SetMaxPackageSize(1 << 20);
  adapter->SetReceivedCallBack([record](ByteBlock*, IRequestInfo* info) {
    auto* message = dynamic_cast<HttpBase*>(info);
    if (message == nullptr) __builtin_trap();
    std::vector<uint8_t> body;
    std::string text = message->RequestLine() + "|";
    text += message->TryGetContent(body) ? std::string(body.begin(), body.end()) : "<lost>";
    std::lock_guard lock(record->Mutex);
    record->Messages.push_back(std::move(text));
  });
  return adapter;
}

// The messages complete when the stream has been fed; a body still open waits for the close.
std::vector<std::string> Parse(uint8_t selector, std::span<const uint8_t> stream, size_t piece) {
  auto record = std::make_shared<Record>();
  auto adapter = NewAdapter(selector, record);
  for (size_t at = 0; at < stream.size(); at += piece) {
    std::vector<uint8_t> bytes(
        stream.begin() + static_cast<std::ptrdiff_t>(at),
        stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + piece)));
    ByteBlock block{std::span<uint8_t>(bytes)};
    adapter->ReceivedInput(block);
  }
  // A body that failed is reported by its handler whenever that runs, so only whole messages count.
  std::vector<std::string> messages;
  {
    std::lock_guard lock(record->Mutex);
    for (const auto& message : record->Messages) {
      if (!message.ends_with("|<lost>")) messages.push_back(message);
    }
  }
  adapter->ConnectionClosed();
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t selector = data[0];
  const size_t piece = static_cast<size_t>(data[1]) + 1;
  const std::span<const uint8_t> stream(data + 2, size - 2);
  const auto whole = Parse(selector, stream, stream.size() + 1);
  const auto cut = Parse(selector, stream, piece);
  if (whole != cut) __builtin_trap();
  return 0;
}
