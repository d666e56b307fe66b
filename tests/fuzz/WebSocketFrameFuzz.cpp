// Feeds the input to the WebSocket frame reader as rubbish, cut into pieces whose sizes the input
// chooses, and checks that no frame longer than the limit comes out and that every payload is as
// long as its header said; then writes frames from the input (client and server forms, some
// fragments), feeds them cut the same way and checks that they come out once each, unmasked.
//
// Input: [cut size][bytes...]; as frames, each is [flags][length][payload bytes].

#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketDataHandlingAdapter.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

using namespace Corvane;

namespace {

constexpr int32_t kMaxFrame = 4096;

using Bytes = std::vector<uint8_t>;

struct Seen {
  WSDataType Opcode;
  bool Fin;
  Bytes Payload;
};

std::shared_ptr<WebSocketDataHandlingAdapter> NewReader(std::vector<Seen>& seen) {
  auto adapter = std::make_shared<WebSocketDataHandlingAdapter>();
  adapter->SetMaxPackageSize(kMaxFrame);
  adapter->SetReceivedCallBack([&seen](ByteBlock* block, IRequestInfo* request) {
    auto* frame = dynamic_cast<WSDataFrame*>(request);
    if (block != nullptr || frame == nullptr) __builtin_trap();
    const auto payload = frame->Payload();
    if (payload.size() > static_cast<size_t>(kMaxFrame)) __builtin_trap();
    if (payload.size() != static_cast<size_t>(frame->PayloadLength)) __builtin_trap();
    seen.push_back({frame->Opcode, frame->FIN, Bytes(payload.begin(), payload.end())});
  });
  return adapter;
}

void Feed(WebSocketDataHandlingAdapter& adapter, const Bytes& stream, size_t cut) {
  for (size_t at = 0; at < stream.size(); at += cut) {
    Bytes piece(stream.begin() + static_cast<long>(at),
                stream.begin() + static_cast<long>(std::min(stream.size(), at + cut)));
    ByteBlock block{std::span<uint8_t>(piece)};
    adapter.ReceivedInput(block);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut = 1 + data[0] % 64;
  const std::span<const uint8_t> input(data + 1, size - 1);

  std::vector<Seen> rubbish;
  Feed(*NewReader(rubbish), Bytes(input.begin(), input.end()), cut);

  std::vector<Seen> expected;
  Bytes stream;
  for (size_t at = 0; at + 2 <= input.size();) {
    const uint8_t flags = input[at];
    const size_t length = std::min<size_t>(input[at + 1] * 17u, input.size() - at - 2);
    WSDataFrame frame;
    if (length > 0) AppendBinary(frame, input.subspan(at + 2, length));
    frame.Opcode = static_cast<WSDataType>(flags & 0x0F);
    ByteBlock block(256);
    if ((flags & 0x10) != 0) {
      BuildRequest(frame, block);
    } else {
      BuildResponse(frame, block);
    }
    auto bytes = block.ToArray();
    // Fragments: the writer always sets FIN, so clear it here as a fragmenting sender would.
    const bool fin = (flags & 0x20) == 0;
    if (!fin) bytes[0] &= 0x7F;
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    const auto payload = input.subspan(at + 2, length);
    expected.push_back({frame.Opcode, fin, Bytes(payload.begin(), payload.end())});
    at += 2 + length;
  }
  std::vector<Seen> seen;
  Feed(*NewReader(seen), stream, cut);
  if (seen.size() != expected.size()) __builtin_trap();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].Opcode != expected[i].Opcode || seen[i].Fin != expected[i].Fin ||
        seen[i].Payload != expected[i].Payload)
      __builtin_trap();
  }
  return 0;
}
