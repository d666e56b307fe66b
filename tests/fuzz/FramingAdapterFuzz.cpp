// Feeds the input to one of the cutting TCP adapters (fixed size, terminator and the four
// filter-driven ones, with the fixed header for comparison) as a byte stream cut into pieces, and
// checks that nothing longer than the limit plus one piece comes out; then frames messages taken
// from the input and checks that they come back whole and in order however the stream is cut.
//
// Input: [framing selector][piece length - 1][bytes...]

#include <cstdint>
#include <span>
#include <vector>

#include "../support/AdapterFramings.h"

using namespace Corvane;
using namespace Corvane::Testing;

namespace {

constexpr int32_t kMaxBody = 4096;

const std::vector<Framing>& Framings() {
  static const std::vector<Framing> framings = CuttingFramings();
  return framings;
}

std::vector<Bytes> Receive(const Framing& framing, std::span<const uint8_t> stream, size_t piece) {
  auto adapter = framing.NewAdapter();
  adapter->SetMaxPackageSize(kMaxBody);
  adapter->SetCacheTimeoutEnable(false);
  // Only the big-header adapter streams bodies of any length; the others cut within the limit.
  const bool streams = dynamic_cast<StreamedAdapter*>(adapter.get()) != nullptr;
  std::vector<Bytes> bodies;
  adapter->SetReceivedCallBack([&](ByteBlock* block, IRequestInfo* request) {
    if ((block == nullptr) == (request == nullptr)) __builtin_trap();
    bodies.push_back(PacketBody(block, request));
    if (!streams && bodies.back().size() > kMaxBody + piece) __builtin_trap();
  });
  for (size_t offset = 0; offset < stream.size(); offset += piece) {
    Bytes bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), offset + piece)));
    ByteBlock block{std::span<uint8_t>(bytes)};
    adapter->ReceivedInput(block);
  }
  return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Framing& framing = Framings()[data[0] % Framings().size()];
  const size_t piece = 1 + data[1];
  std::span<const uint8_t> input(data + 2, size - 2);

  Receive(framing, input, piece);

  // Messages: each input byte gives the length of the message that follows it.
  std::vector<Bytes> delivered;
  Bytes stream;
  for (size_t offset = 0; offset < input.size();) {
    const size_t length = std::min<size_t>(input[offset], input.size() - offset - 1);
    const Bytes message(input.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                        input.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
    offset += 1 + length;
    if (!framing.Valid(message)) continue;
    const Bytes frame = framing.Encode(message);
    stream.insert(stream.end(), frame.begin(), frame.end());
    delivered.push_back(framing.Delivered(message));
  }
  if (Receive(framing, stream, piece) != delivered) __builtin_trap();
  return 0;
}
