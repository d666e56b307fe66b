// Feeds the input to a fixed-header adapter as a byte stream cut into pieces, and checks that no
// body longer than the limit comes out; then frames bodies taken from the input and checks that
// they come back whole and in order however the stream is cut.
//
// Input: [header width selector][piece length - 1][bytes...]

#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>

#include <cstdint>
#include <span>
#include <vector>

using namespace Corvane;

namespace {

constexpr int32_t kMaxBody = 4096;
constexpr FixedHeaderType kTypes[] = {FixedHeaderType::Byte, FixedHeaderType::Ushort, FixedHeaderType::Int};

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Receive(FixedHeaderType type, std::span<const uint8_t> stream, size_t piece) {
  FixedHeaderPackageAdapter adapter(type);
  adapter.SetMaxPackageSize(kMaxBody);
  adapter.SetCacheTimeoutEnable(false);
  std::vector<Bytes> bodies;
  adapter.SetReceivedCallBack([&](ByteBlock* block, IRequestInfo*) {
    if (block == nullptr || block->Len() > kMaxBody) __builtin_trap();
    bodies.push_back(block->ToArray());
  });
  for (size_t offset = 0; offset < stream.size(); offset += piece) {
    Bytes bytes(stream.begin() + offset, stream.begin() + std::min(stream.size(), offset + piece));
    ByteBlock block{std::span<uint8_t>(bytes)};
    adapter.ReceivedInput(block);
  }
  return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const FixedHeaderType type = kTypes[data[0] % 3];
  const size_t piece = 1 + data[1];
  std::span<const uint8_t> input(data + 2, size - 2);

  Receive(type, input, piece);

  // Bodies: each input byte gives the length of the body that follows it.
  std::vector<Bytes> bodies;
  Bytes stream;
  FixedHeaderPackageAdapter sender(type);
  sender.SetSendCallBack(
      [&](std::span<const uint8_t> frame) { stream.insert(stream.end(), frame.begin(), frame.end()); });
  for (size_t offset = 0; offset < input.size();) {
    const size_t length = std::min<size_t>(input[offset], input.size() - offset - 1);
    bodies.emplace_back(input.begin() + offset + 1, input.begin() + offset + 1 + length);
    sender.SendInput(bodies.back());
    offset += 1 + length;
  }
  if (Receive(type, stream, piece) != bodies) __builtin_trap();
  return 0;
}
