#include <corvane/core/streams/BlockReadStream.h>
#include <corvane/core/streams/BlockReader.h>
#include <corvane/core/streams/WrapStream.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 10s;

class TestReader : public BlockReader {
 public:
  bool CanRead() const override { return readable.load(); }
  std::atomic<bool> readable{true};
};

class TestStream : public BlockReadStream {
 public:
  bool CanRead() const override { return true; }
  bool CanWrite() const override { return false; }
  void Write(std::span<const uint8_t>) override { throw NotSupportedException("Write"); }
};

/// A growable in-memory stream, enough to stand behind a WrapStream.
class MemoryStream : public Stream {
 public:
  bool CanRead() const override { return !DisposedValue(); }
  bool CanSeek() const override { return !DisposedValue(); }
  bool CanWrite() const override { return !DisposedValue(); }
  int64_t Length() const override { return static_cast<int64_t>(m_bytes.size()); }
  int64_t Position() const override { return m_position; }
  void SetPosition(int64_t position) override { m_position = position; }
  int32_t Read(std::span<uint8_t> buffer) override {
    const size_t count = std::min(buffer.size(), m_bytes.size() - static_cast<size_t>(m_position));
    std::memcpy(buffer.data(), m_bytes.data() + m_position, count);
    m_position += static_cast<int64_t>(count);
    return static_cast<int32_t>(count);
  }
  void Write(std::span<const uint8_t> buffer) override {
    if (m_bytes.size() < m_position + buffer.size()) m_bytes.resize(m_position + buffer.size());
    std::memcpy(m_bytes.data() + m_position, buffer.data(), buffer.size());
    m_position += static_cast<int64_t>(buffer.size());
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    m_position = offset + (origin == SeekOrigin::Begin     ? 0
                           : origin == SeekOrigin::Current ? m_position
                                                           : Length());
    return m_position;
  }
  void SetLength(int64_t length) override { m_bytes.resize(static_cast<size_t>(length)); }
  void Flush() override { ++flushes; }
  int flushes = 0;

 private:
  std::vector<uint8_t> m_bytes;
  int64_t m_position = 0;
};

std::vector<uint8_t> Sequence(size_t length) {
  std::vector<uint8_t> bytes(length);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

}  // namespace

TEST(BlockReader, ReadsOfABlockReleaseTheProducerWhenItIsUsedUp) {
  TestReader reader;
  const auto block = Sequence(10);
  Task<bool> input = RunOnPool([&] { return reader.Input(block); });

  std::array<uint8_t, 4> buffer{};
  EXPECT_EQ(reader.PeekRead(buffer), 4);
  EXPECT_EQ(buffer[3], 3);
  std::vector<int32_t> counts;
  std::vector<uint8_t> received;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(input.IsCompleted());
    const int32_t count = reader.Read(buffer);
    counts.push_back(count);
    received.insert(received.end(), buffer.begin(), buffer.begin() + count);
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{4, 4, 2}));
  EXPECT_EQ(received, block);
  ASSERT_TRUE(input.WaitFor(kPatience));
  EXPECT_TRUE(input.Get());
}

TEST(BlockReader, EndMarkerReadsAsZeroAndTheReaderAcceptsMoreAfterIt) {
  TestReader reader;
  Task<int32_t> read = RunOnPool([&] {
    std::array<uint8_t, 8> buffer{};
    return reader.Read(buffer);
  });
  EXPECT_TRUE(reader.InputComplate());
  EXPECT_EQ(read.Get(), 0);

  Task<bool> input = RunOnPool([&] { return reader.InputComplate(); });
  std::array<uint8_t, 8> buffer{};
  EXPECT_EQ(reader.PeekRead(buffer), 0);
  EXPECT_TRUE(input.Get());

  const auto block = Sequence(3);
  input = RunOnPool([&] { return reader.Input(block); });
  EXPECT_EQ(reader.Read(buffer), 3);
  EXPECT_TRUE(input.Get());
}

TEST(BlockReader, TimeoutsOnBothSides) {
  TestReader reader;
  reader.SetReadTimeout(30ms);
  EXPECT_EQ(reader.ReadTimeout(), 30ms);
  std::array<uint8_t, 4> buffer{};
  try {
    reader.Read(buffer);
    FAIL();
  } catch (const TimeoutException& error) {
    EXPECT_STREQ(error.what(), "操作超时");
  }

  // A block that was not taken in time is withdrawn, so a late reader never sees the reused array.
  auto block = Sequence(8);
  EXPECT_FALSE(reader.Input(block));
  std::fill(block.begin(), block.end(), uint8_t{0xEE});
  EXPECT_THROW(reader.Read(buffer), TimeoutException);
}

TEST(BlockReader, ATimeoutOfMaxWaitsOnBothSides) {
  TestReader reader;
  reader.SetReadTimeout(std::chrono::milliseconds::max());
  const auto block = Sequence(8);
  Task<bool> input = RunOnPool([&] { return reader.Input(block); });
  std::array<uint8_t, 8> buffer{};
  EXPECT_EQ(reader.Read(buffer), 8);
  EXPECT_EQ(buffer[7], 7);
  EXPECT_TRUE(input.Get());
}

TEST(BlockReader, RefusesReadsWhenTheSubclassForbidsThem) {
  TestReader reader;
  reader.readable = false;
  std::array<uint8_t, 4> buffer{};
  try {
    reader.Read(buffer);
    FAIL();
  } catch (const NotSupportedException& error) {
    EXPECT_STREQ(error.what(), "该流不允许读取。");
  }
  EXPECT_THROW(reader.PeekRead(buffer), NotSupportedException);
}

TEST(BlockReader, DisposeReleasesTheProducerAndFailsTheReader) {
  TestReader producerSide;
  const auto block = Sequence(5);
  Task<bool> input = RunOnPool([&] { return producerSide.Input(block); });
  std::array<uint8_t, 2> buffer{};
  ASSERT_EQ(producerSide.PeekRead(buffer), 2);  // the block is in place
  producerSide.Dispose();
  EXPECT_TRUE(input.Get());
  producerSide.Dispose();
  EXPECT_TRUE(producerSide.DisposedValue());
  EXPECT_TRUE(producerSide.Input(block));

  TestReader consumerSide;
  consumerSide.SetReadTimeout(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  Task<int32_t> read = RunOnPool([&] { return consumerSide.Read(buffer); });
  EXPECT_FALSE(read.WaitFor(20ms));
  consumerSide.Dispose();
  ASSERT_TRUE(read.WaitFor(kPatience));
  EXPECT_THROW(read.Get(), ObjectDisposedException);
}

TEST(BlockReader, CarriesALongInputWholeAndInOrder) {
  TestReader reader;
  std::mt19937 random(7);
  const auto data = Sequence(200'000);
  Task<bool> producer = RunOnPool([&] {
    std::mt19937 sizes(11);
    for (size_t offset = 0; offset < data.size();) {
      const size_t length = std::min<size_t>(1 + sizes() % 3000, data.size() - offset);
      if (!reader.Input(std::span(data).subspan(offset, length))) return false;
      offset += length;
    }
    return reader.InputComplate();
  });
  std::vector<uint8_t> received;
  std::vector<uint8_t> buffer(4096);
  while (true) {
    const int32_t count = reader.Read(std::span(buffer).first(1 + random() % buffer.size()));
    if (count == 0) break;
    received.insert(received.end(), buffer.begin(), buffer.begin() + count);
  }
  EXPECT_TRUE(producer.Get());
  EXPECT_EQ(received, data);
}

TEST(BlockReadStream, ReadsASliceAndReportsWhatIsLeft) {
  TestStream stream;
  const auto array = Sequence(200);
  Task<bool> input = RunOnPool([&] { return stream.Input(std::span(array).subspan(100, 50)); });
  std::array<uint8_t, 20> buffer{};
  ASSERT_EQ(stream.Read(std::span(buffer).first(0)), 0);
  ASSERT_EQ(stream.Read(buffer), 20);
  EXPECT_EQ(buffer[0], 100);
  EXPECT_EQ(stream.CanReadLen(), 30);
  std::array<uint8_t, 64> rest{};
  EXPECT_EQ(stream.Read(rest), 30);
  EXPECT_EQ(rest[29], 149);
  EXPECT_TRUE(input.Get());
  EXPECT_EQ(stream.CanReadLen(), 0);
}

TEST(BlockReadStream, IsNotSeekable) {
  TestStream stream;
  EXPECT_FALSE(stream.CanSeek());
  EXPECT_THROW(stream.Length(), NotSupportedException);
  EXPECT_THROW(stream.Position(), NotSupportedException);
  EXPECT_THROW(stream.SetPosition(0), NotSupportedException);
  EXPECT_THROW(stream.Seek(0, SeekOrigin::Begin), NotSupportedException);
  EXPECT_THROW(stream.SetLength(0), NotSupportedException);
  // The twins refuse at the call: no task is started that could outlive the stream.
  EXPECT_THROW(stream.SeekAsync(0, SeekOrigin::End), NotSupportedException);
  EXPECT_THROW(stream.SetLengthAsync(1), NotSupportedException);
}

TEST(BlockReadStream, DisposeActsOnceAndWakesBothSides) {
  TestStream stream;
  const auto block = Sequence(40);
  Task<bool> input = RunOnPool([&] { return stream.Input(block); });
  std::array<uint8_t, 10> buffer{};
  ASSERT_EQ(stream.Read(buffer), 10);
  EXPECT_EQ(stream.CanReadLen(), 30);
  stream.Dispose();
  EXPECT_TRUE(input.Get());
  EXPECT_EQ(stream.CanReadLen(), 0);
  EXPECT_THROW(stream.Read(buffer), ObjectDisposedException);
  stream.Close();
  EXPECT_TRUE(stream.DisposedValue());
}

TEST(WrapStream, ForwardsEverythingButClosing) {
  MemoryStream inner;
  {
    WrapStream wrap(inner);
    const auto bytes = Sequence(6);
    wrap.Write(bytes);
    wrap.Flush();
    EXPECT_EQ(wrap.Length(), 6);
    EXPECT_EQ(wrap.Seek(-2, SeekOrigin::End), 4);
    EXPECT_EQ(wrap.ReadByte(), 4);
    wrap.SetPosition(1);
    EXPECT_EQ(wrap.Position(), 1);
    EXPECT_EQ(wrap.SeekAsync(0, SeekOrigin::Begin).Get(), 0);
    wrap.SetLengthAsync(3).Get();
    wrap.CloseAsync().Get();
    wrap.Close();
    wrap.Dispose();
    EXPECT_TRUE(wrap.CanRead());
  }
  EXPECT_FALSE(inner.DisposedValue());
  EXPECT_EQ(inner.Length(), 3);
  EXPECT_EQ(inner.flushes, 1);
  std::array<uint8_t, 8> buffer{};
  inner.SetPosition(0);
  EXPECT_EQ(inner.Read(buffer), 3);
}

TEST(WrapStream, TwinsRefuseWhatTheStreamCannotDoAtTheCall) {
  TestStream unseekable;
  WrapStream overUnseekable(unseekable);
  EXPECT_THROW(overUnseekable.SeekAsync(0, SeekOrigin::Begin), NotSupportedException);
  EXPECT_THROW(overUnseekable.SetLengthAsync(0), NotSupportedException);

  MemoryStream inner;
  WrapStream wrap(inner);
  EXPECT_THROW(wrap.SetLengthAsync(-1), ArgumentOutOfRangeException);
  inner.Dispose();
  EXPECT_THROW(wrap.SeekAsync(0, SeekOrigin::Begin), NotSupportedException);
}
