// The adapters on a real loopback connection: a TCP client with each adapter installed against a
// peer on a raw socket.

#include <corvane/sockets/adapters/PipelineDataHandlingAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

#include <gtest/gtest.h>

#include "AdapterTestSupport.h"
#include "TcpTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;

namespace {

/// A client connected through `adapter` to a peer accepted on a listener, with every packet body it
/// receives.
struct Connected {
  struct Received {
    Signal changed;
    std::vector<Bytes> packets;
  };

  explicit Connected(DataHandlingAdapterFactory adapter) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, listener.Host());
    SetDataHandlingAdapter(*config, std::move(adapter));
    client->Setup(config);
    client->Received().Add([received = received](TcpClient&, ByteBlock* block, IRequestInfo* request) {
      received->changed.Update([&] { received->packets.push_back(PacketBody(block, request)); });
    });
    client->Connect();
    peer = listener.Accept();
  }
  ~Connected() { client->Dispose(); }

  bool WaitForPackets(size_t count) {
    return received->changed.WaitFor([&] { return received->packets.size() >= count; });
  }
  std::vector<Bytes> Packets() {
    std::lock_guard lock(received->changed.Mutex());
    return received->packets;
  }

  PlainListener listener{false};
  std::shared_ptr<TcpClient> client = std::make_shared<TcpClient>();
  std::shared_ptr<Received> received = std::make_shared<Received>();
  UniqueFd peer;
};

}  // namespace

TEST(AdaptersOverSockets, EveryCuttingAdapterCarriesItsMessagesBothWays) {
  const std::vector<Bytes> messages = {Text("first"), {}, Sequence(300), Text("last one")};
  for (const auto& framing : CuttingFramings()) {
    Connected connected(framing.NewAdapter);
    Bytes stream;
    std::vector<Bytes> expected;
    for (size_t cut : {size_t{1}, size_t{7}, size_t{64}, size_t{100000}}) {
      for (const auto& message : messages) {
        if (!framing.Valid(message)) continue;
        const Bytes frame = framing.Encode(message);
        stream.insert(stream.end(), frame.begin(), frame.end());
        expected.push_back(framing.Delivered(message));
      }
      for (size_t offset = 0; offset < stream.size(); offset += cut) {
        WriteAll(connected.peer.Get(),
                 std::span(stream).subspan(offset, std::min(cut, stream.size() - offset)));
      }
      stream.clear();
    }
    ASSERT_TRUE(connected.WaitForPackets(expected.size())) << framing.Name;
    EXPECT_EQ(connected.Packets(), expected) << framing.Name;

    if (!framing.FramesSends) continue;
    for (const auto& message : messages) {
      if (!framing.Valid(message)) continue;
      connected.client->Send(message);
      const Bytes frame = framing.Encode(message);
      EXPECT_EQ(ReadExactly(connected.peer.Get(), frame.size()), frame) << framing.Name;
    }
  }
}

TEST(AdaptersOverSockets, APipelineReaderAnswersEachRequestOfAStream) {
  // Each reader reads one request, a length byte and a body, and echoes the body.
  Connected connected([] { return std::make_shared<PipelineDataHandlingAdapter>(kWait); });
  connected.client->Received().Add([](TcpClient&, ByteBlock*, IRequestInfo* request) {
    auto* pipeline = dynamic_cast<Pipeline*>(request);
    ASSERT_NE(pipeline, nullptr);
    const int32_t length = pipeline->ReadByte();
    Bytes body(static_cast<size_t>(length));
    for (size_t got = 0; got < body.size();) {
      got += static_cast<size_t>(pipeline->Read(std::span(body).subspan(got)));
    }
    pipeline->Write(body);
  });
  const Bytes requests = Concat({{3}, Text("one"), {3}, Text("two"), {5}, Text("three")});
  WriteAll(connected.peer.Get(), requests);
  EXPECT_EQ(ReadExactly(connected.peer.Get(), 11), Text("onetwothree"));
}
