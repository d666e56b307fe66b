#pragma once
// A channel check shared by the suites of every CorvaneRpc transport.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/rpc/actor/IRpcActor.h>
#include <corvane/rpc/channels/Channel.h>

namespace Corvane::Testing {

inline std::vector<uint8_t> Numbered(int index, size_t size) {
  std::vector<uint8_t> chunk(size, static_cast<uint8_t>(index));
  std::memcpy(chunk.data(), &index, sizeof index);
  return chunk;
}

/// Writes `count` chunks on `writer`, reads them on the other end (a slow reader that pauses the
/// writer now and then) and checks that every one arrives, in order.
inline void ExpectCarried(const std::shared_ptr<Channel>& writer, IRpcActor& readerEnd) {
  std::shared_ptr<Channel> reader;
  for (int attempt = 0; attempt < 200 && !readerEnd.TrySubscribeChannel(writer->ID(), reader); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(reader);
  constexpr int kChunks = 400;
  constexpr size_t kChunkSize = 16 * 1024;
  auto writing = std::async(std::launch::async, [&] {
    for (int i = 0; i < kChunks; ++i) writer->Write(Numbered(i, kChunkSize));
    writer->Complete("done");
  });
  int read = 0;
  while (reader->MoveNext()) {
    if (reader->GetCurrent() != Numbered(read, kChunkSize)) break;
    if (++read % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  writing.get();
  EXPECT_EQ(read, kChunks);
  EXPECT_EQ(reader->Status(), ChannelStatus::Completed);
  EXPECT_EQ(reader->LastOperationMes(), "done");
}

}  // namespace Corvane::Testing
