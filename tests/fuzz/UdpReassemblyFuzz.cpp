// Feeds datagrams taken from the input to the fragmenting UDP adapter from two senders, and checks
// that nothing longer than the limit comes out; then fragments a message taken from the input,
// delivers its datagrams out of order with some repeated, and checks that it comes out once, whole.
//
// Input: [MTU selector][bytes...]; as datagrams, each is [length][sender][bytes].

#include <corvane/sockets/adapters/UdpPackageAdapter.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

using namespace Corvane;

namespace {

constexpr int32_t kMaxMessage = 65536;
const UdpEndPoint kSenders[] = {{"10.0.0.1", 1000}, {"10.0.0.2", 1000}};

using Bytes = std::vector<uint8_t>;

void Feed(UdpPackageAdapter& adapter, const Bytes& datagram, const UdpDataHandlingAdapter::EndPoint& from) {
  Bytes copy = datagram;
  ByteBlock block{std::span<uint8_t>(copy)};
  adapter.ReceivedInput(from, block);
}

void FeedRubbish(std::span<const uint8_t> input) {
  UdpPackageAdapter adapter;
  adapter.SetMaxPackageSize(kMaxMessage);
  adapter.SetReceivedCallBack([](const UdpDataHandlingAdapter::EndPoint&, ByteBlock* block, IRequestInfo*) {
    if (block == nullptr || block->Len() == 0 || block->Len() > kMaxMessage) __builtin_trap();
  });
  for (size_t offset = 0; offset + 2 <= input.size();) {
    const size_t length = std::min<size_t>(input[offset], input.size() - offset - 2);
    const auto& sender = kSenders[input[offset + 1] % 2];
    Feed(adapter, Bytes(input.begin() + offset + 2, input.begin() + offset + 2 + length), sender);
    offset += 2 + length;
  }
}

void RoundTrip(int32_t mtu, std::span<const uint8_t> message) {
  UdpPackageAdapter sender;
  sender.SetMTU(mtu);
  std::vector<Bytes> datagrams;
  sender.SetSendCallBack([&](const UdpDataHandlingAdapter::EndPoint&, std::span<const uint8_t> datagram) {
    datagrams.emplace_back(datagram.begin(), datagram.end());
  });
  sender.SendInput(std::nullopt, message);
  if (message.empty()) {
    if (!datagrams.empty()) __builtin_trap();
    return;
  }

  // Repeat every datagram but the first, and shuffle; a repeat that comes after completion starts
  // a package that can never complete.
  std::minstd_rand random(static_cast<uint32_t>(message.size() * 2654435761u + message[0]));
  auto order = datagrams;
  order.insert(order.end(), datagrams.begin() + 1, datagrams.end());
  std::shuffle(order.begin(), order.end(), random);

  UdpPackageAdapter receiver;
  int delivered = 0;
  receiver.SetReceivedCallBack([&](const UdpDataHandlingAdapter::EndPoint&, ByteBlock* block, IRequestInfo*) {
    ++delivered;
    auto bytes = block->Span();
    if (!std::equal(bytes.begin(), bytes.end(), message.begin(), message.end())) __builtin_trap();
  });
  for (const auto& datagram : order) Feed(receiver, datagram, kSenders[0]);
  if (delivered != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> input(data + 1, size - 1);
  FeedRubbish(input);
  RoundTrip(UdpPackageAdapter::kMinMtu + data[0] * 8, input.first(std::min<size_t>(input.size(), 4096)));
  return 0;
}
