#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/Stream.h>
#include <corvane/rpc/plugins/CorvaneRpcActionPlugin.h>
#include <corvane/rpc/transfer/FlowOperator.h>
#include <corvane/rpc/transfer/StreamEventArgs.h>

#include "../TcpRpcFixture.h"
#include "TransferTesting.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kChunk = 524288;

uint8_t PatternByte(int64_t index) {
  return static_cast<uint8_t>(index % 251);
}

/// A readable stream of `length` pattern bytes that exist only while they are read. `onRead`
/// sees the number of each read, from 1, before it is served.
class PatternStream : public Stream {
 public:
  explicit PatternStream(int64_t length, std::function<void(int)> onRead = {})
      : m_length(length), m_onRead(std::move(onRead)) {}

  bool CanRead() const override { return true; }
  bool CanSeek() const override { return true; }
  bool CanWrite() const override { return false; }
  int64_t Length() const override { return m_length; }
  int64_t Position() const override { return m_position; }
  void SetPosition(int64_t position) override { m_position = position; }
  int32_t Read(std::span<uint8_t> buffer) override {
    if (m_onRead) m_onRead(++m_reads);
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(buffer.size()), m_length - m_position);
    for (int64_t i = 0; i < count; ++i) buffer[static_cast<size_t>(i)] = PatternByte(m_position + i);
    m_position += std::max<int64_t>(count, 0);
    return static_cast<int32_t>(std::max<int64_t>(count, 0));
  }
  void Write(std::span<const uint8_t> /*buffer*/) override { throw NotSupportedException(); }
  int64_t Seek(int64_t offset, SeekOrigin /*origin*/) override { return m_position = offset; }
  void SetLength(int64_t /*length*/) override { throw NotSupportedException(); }

 private:
  int64_t m_length;
  int64_t m_position = 0;
  int m_reads = 0;
  std::function<void(int)> m_onRead;
};

/// A pipe-like source: it cannot say how long it is.
class UnsizedStream : public PatternStream {
 public:
  UnsizedStream() : PatternStream(16) {}
  bool CanSeek() const override { return false; }
  int64_t Length() const override { throw NotSupportedException("该流不支持查找长度。"); }
};

/// A writable stream that keeps what it is given; `onWrite` sees the number of each write, from 1,
/// before it is taken, and may throw.
class Bucket : public Stream {
 public:
  explicit Bucket(std::function<void(int)> onWrite = {}) : m_onWrite(std::move(onWrite)) {}

  bool CanRead() const override { return false; }
  bool CanSeek() const override { return false; }
  bool CanWrite() const override { return true; }
  int64_t Length() const override { return static_cast<int64_t>(Bytes().size()); }
  int64_t Position() const override { return Length(); }
  void SetPosition(int64_t /*position*/) override { throw NotSupportedException(); }
  int32_t Read(std::span<uint8_t> /*buffer*/) override { throw NotSupportedException(); }
  void Write(std::span<const uint8_t> buffer) override {
    if (m_onWrite) m_onWrite(++m_writes);
    std::lock_guard lock(m_mutex);
    m_bytes.insert(m_bytes.end(), buffer.begin(), buffer.end());
  }
  int64_t Seek(int64_t /*offset*/, SeekOrigin /*origin*/) override { throw NotSupportedException(); }
  void SetLength(int64_t /*length*/) override { throw NotSupportedException(); }

  std::vector<uint8_t> Bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
  }
  /// True when it holds exactly the first `length` pattern bytes.
  bool HoldsPattern(int64_t length) const {
    std::vector<uint8_t> bytes = Bytes();
    if (static_cast<int64_t>(bytes.size()) != length) return false;
    for (int64_t i = 0; i < length; ++i)
      if (bytes[static_cast<size_t>(i)] != PatternByte(i)) return false;
    return true;
  }

 private:
  std::function<void(int)> m_onWrite;
  int m_writes = 0;
  mutable std::mutex m_mutex;
  std::vector<uint8_t> m_bytes;
};

/// What the receiving end's "OnStreamTransfered" reported.
struct Finished {
  Result Outcome;
  std::optional<Metadata> Meta;
  StreamInfo Info;
  std::shared_ptr<Bucket> Into;
  std::string Message;
};

/// The stream events of one receiving end. The offer's decision is set before streams come; the finished
/// events are kept in order. Shared with the handlers, which may run late.
class StreamEnd {
 public:
  using Decision = std::function<void(StreamOperationEventArgs&)>;

  void SetOffer(Decision offer) {
    std::lock_guard lock(m_mutex);
    m_offer = std::move(offer);
  }
  void Transfering(StreamOperationEventArgs& e) {
    Decision offer;
    {
      std::lock_guard lock(m_mutex);
      offer = m_offer;
    }
    if (offer) offer(e);
    std::lock_guard lock(m_mutex);
    ++m_offers;
    m_operators.push_back(e.StreamOperator());
  }
  void Transfered(StreamStatusEventArgs& e) {
    std::lock_guard lock(m_mutex);
    m_finished.push_back(
        {e.Result(), e.Metadata(), e.StreamInfo(), std::dynamic_pointer_cast<Bucket>(e.Bucket()), e.Message});
    m_changed.notify_all();
  }
  /// The first `count` finished events, once there are that many; fails the test after 10 s.
  std::vector<Finished> WaitFinished(size_t count) {
    std::unique_lock lock(m_mutex);
    EXPECT_TRUE(m_changed.wait_for(lock, 10s, [&] { return m_finished.size() >= count; }))
        << "only " << m_finished.size() << " of " << count << " streams ended";
    return m_finished;
  }
  int Offers() const {
    std::lock_guard lock(m_mutex);
    return m_offers;
  }
  std::shared_ptr<StreamOperator> Operator(size_t index) const {
    std::lock_guard lock(m_mutex);
    return m_operators.at(index);
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  Decision m_offer;
  int m_offers = 0;
  std::vector<std::shared_ptr<StreamOperator>> m_operators;
  std::vector<Finished> m_finished;
};

void AcceptInto(StreamOperationEventArgs& e) {
  e.SetBucket(std::make_shared<Bucket>());
}

class StreamService : public TcpCorvaneRpcService {
 public:
  std::shared_ptr<StreamEnd> End = std::make_shared<StreamEnd>();

 protected:
  void OnStreamTransfering(TcpCorvaneRpcSocketClient&, StreamOperationEventArgs& e) override {
    End->Transfering(e);
  }
  void OnStreamTransfered(TcpCorvaneRpcSocketClient&, StreamStatusEventArgs& e) override {
    End->Transfered(e);
  }
};

class TcpStreamTest : public ::testing::Test {
 protected:
  std::shared_ptr<StreamOperator> NewOperator(std::optional<std::stop_token> token = std::nullopt) {
    auto streamOperator = std::make_shared<StreamOperator>();
    if (token) streamOperator->SetToken(*token);
    return streamOperator;
  }

  RpcServiceHost<StreamService> Host;
  std::shared_ptr<StreamEnd> Receiver = Host.Service->End;
  std::shared_ptr<TcpCorvaneRpcClient> Client = Host.Connected();
};

TEST_F(TcpStreamTest, TheRestOfAStreamArrivesWholeInTheBucketWhateverItsSizeAndChunkBound) {
  struct Case {
    const char* Name;
    int64_t Length;
    int64_t Position;
    int32_t MaxSpeed;
  };
  const Case cases[] = {
      {"several chunks and a tail", 3 * kChunk + 7, 0, FlowOperator::kUnlimitedSpeed},
      {"only what lies after the position", 1000, 400, FlowOperator::kUnlimitedSpeed},
      {"a stream at its end sends nothing and succeeds", 64, 64, FlowOperator::kUnlimitedSpeed},
      {"a limit below 10 still moves a byte per chunk", 40, 0, 5},
  };
  Receiver->SetOffer(AcceptInto);
  size_t streams = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto source = std::make_shared<PatternStream>(c.Length);
    source->SetPosition(c.Position);
    auto streamOperator = NewOperator();
    streamOperator->SetMaxSpeed(c.MaxSpeed);
    Result sent = Client->SendStream(source, streamOperator, Metadata().Add("name", c.Name));
    ASSERT_EQ(sent.ResultCode(), ResultCode::Success) << sent.Message().value_or("");
    EXPECT_EQ(streamOperator->Result().ResultCode(), ResultCode::Success);
    EXPECT_EQ(streamOperator->Length(), c.Length - c.Position);
    EXPECT_EQ(streamOperator->CompletedLength(), c.Length - c.Position);

    Finished done = Receiver->WaitFinished(++streams).back();
    EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Success) << done.Outcome.Message().value_or("");
    ASSERT_TRUE(done.Into);
    std::vector<uint8_t> expected;
    for (int64_t i = c.Position; i < c.Length; ++i) expected.push_back(PatternByte(i));
    EXPECT_TRUE(done.Into->Bytes() == expected);
    EXPECT_EQ(done.Info.Size, c.Length - c.Position);
    EXPECT_TRUE(done.Info.StreamType.has_value());
    ASSERT_TRUE(done.Meta);
    EXPECT_EQ(done.Meta->Get("name"), c.Name);
    EXPECT_EQ(Receiver->Operator(streams - 1)->Result().ResultCode(), ResultCode::Success);
  }
}

TEST_F(TcpStreamTest, ARefusalOrAMissingBucketReachesTheSenderWithTheReceiversText) {
  struct Case {
    const char* Name;
    std::function<void(StreamOperationEventArgs&)> Offer;
    std::string SenderText;
    std::optional<std::string> ReceiverText;  // none: no finished event
  };
  const Case cases[] = {
      {"refused with a text",
       [](StreamOperationEventArgs& e) {
         e.IsPermitOperation = false;
         e.Message = "不收";
       },
       "远程终端拒绝该操作，反馈信息：不收。", "远程终端拒绝该操作，反馈信息：不收。"},
      {"accepted without a bucket", nullptr, "发生异常，信息：未设置流容器。", "未设置流容器"},
      {"a handler that throws", [](StreamOperationEventArgs&) { throw InvalidOperationException("坏了"); },
       "发生异常，信息：坏了。", std::nullopt},
  };
  size_t finished = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Receiver->SetOffer(c.Offer);
    auto streamOperator = NewOperator();
    Result sent = Client->SendStream(std::make_shared<PatternStream>(10), streamOperator);
    EXPECT_EQ(sent.ResultCode(), ResultCode::Error);
    EXPECT_EQ(sent.Message(), c.SenderText);
    EXPECT_EQ(streamOperator->Result().Message(), c.SenderText);
    if (!c.ReceiverText) continue;
    // The receiver raises its event before it answers, so the event is there already.
    Finished done = Receiver->WaitFinished(++finished).back();
    EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Error);
    EXPECT_EQ(done.Outcome.Message(), c.ReceiverText);
  }
  EXPECT_EQ(Receiver->WaitFinished(finished).size(), finished) << "a throwing handler accepted nothing";
}

TEST_F(TcpStreamTest, SeveralStreamsOfOneConnectionRunAtOnceAndKeepTheirBytesApart) {
  Receiver->SetOffer(AcceptInto);
  constexpr int kStreams = 4;
  std::vector<Task<Result>> sends;
  for (int i = 0; i < kStreams; ++i) {
    auto streamOperator = NewOperator();
    streamOperator->SetMaxSpeed(655360);  // 64 KiB chunks, so that the streams interleave
    sends.push_back(Client->SendStreamAsync(std::make_shared<PatternStream>(kChunk + i), streamOperator,
                                            Metadata().Add("n", std::to_string(i))));
  }
  for (auto& send : sends) EXPECT_EQ(send.Get().ResultCode(), ResultCode::Success);
  std::vector<Finished> done = Receiver->WaitFinished(kStreams);
  ASSERT_EQ(done.size(), static_cast<size_t>(kStreams));
  for (const Finished& one : done) {
    const int n = std::stoi(one.Meta->Get("n").value_or("-1"));
    EXPECT_EQ(one.Outcome.ResultCode(), ResultCode::Success);
    EXPECT_TRUE(one.Into && one.Into->HoldsPattern(kChunk + n)) << "stream " << n;
  }
}

TEST_F(TcpStreamTest, StoppingEitherEndsTokenCancelsBothEnds) {
  Receiver->SetOffer(AcceptInto);
  {
    SCOPED_TRACE("the sender stops after its second chunk");
    std::stop_source stop;
    auto source = std::make_shared<PatternStream>(100 * kChunk, [&stop](int read) {
      if (read == 3) stop.request_stop();
    });
    Result sent = Client->SendStream(source, NewOperator(stop.get_token()));
    EXPECT_EQ(sent.ResultCode(), ResultCode::Canceled);
    Finished done = Receiver->WaitFinished(1).back();
    EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Canceled);
    EXPECT_LE(done.Into->Length(), 2 * kChunk);
  }
  {
    SCOPED_TRACE("the receiver stops at its first write");
    auto stop = std::make_shared<std::stop_source>();
    Receiver->SetOffer([stop](StreamOperationEventArgs& e) {
      e.StreamOperator()->SetToken(stop->get_token());
      e.SetBucket(std::make_shared<Bucket>([stop](int) { stop->request_stop(); }));
    });
    // Far more than the receiver's queue holds, so that the sender is still sending.
    Result sent = Client->SendStream(std::make_shared<PatternStream>(int64_t{1} << 32), NewOperator());
    EXPECT_EQ(sent.ResultCode(), ResultCode::Canceled) << sent.Message().value_or("");
    Finished done = Receiver->WaitFinished(2).back();
    EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Canceled);
  }
}

TEST_F(TcpStreamTest, ABucketThatFailsEndsTheReceiverWithItsTextAndStopsTheSender) {
  Receiver->SetOffer([](StreamOperationEventArgs& e) {
    e.SetBucket(std::make_shared<Bucket>([](int write) {
      if (write == 2) throw CorvaneException("磁盘已满");
    }));
  });
  Result sent = Client->SendStream(std::make_shared<PatternStream>(int64_t{1} << 32), NewOperator());
  EXPECT_NE(sent.ResultCode(), ResultCode::Success);
  EXPECT_EQ(sent.Message(), "磁盘已满") << "the receiver cancels the channel with its failure";
  Finished done = Receiver->WaitFinished(1).back();
  EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Error);
  EXPECT_EQ(done.Outcome.Message(), "磁盘已满");
  EXPECT_EQ(Receiver->Operator(0)->Result().Message(), "磁盘已满");
}

TEST_F(TcpStreamTest, ASourceWithoutALengthOrAClientNotConnectedIsAnErrorResultAndNothingIsOffered) {
  auto streamOperator = NewOperator();
  Result unsized = Client->SendStream(std::make_shared<UnsizedStream>(), streamOperator);
  EXPECT_EQ(unsized.ResultCode(), ResultCode::Error);
  EXPECT_EQ(unsized.Message(), "该流不支持查找长度。");
  EXPECT_EQ(streamOperator->Result().Message(), unsized.Message());

  auto offline = Host.NewClient();
  auto another = NewOperator();
  Result notConnected = offline->SendStream(std::make_shared<PatternStream>(8), another);
  EXPECT_EQ(notConnected.ResultCode(), ResultCode::Error);
  EXPECT_EQ(another->Result().ResultCode(), ResultCode::Error);

  EXPECT_EQ(Client->SendStream(nullptr, NewOperator()).Message(), "参数‘stream’为空。");
  EXPECT_EQ(Receiver->Offers(), 0);
}

TEST_F(TcpStreamTest, ADisconnectMidStreamEndsBothEndsPromptlyAndNeverAsSuccess) {
  auto written = std::make_shared<std::atomic<bool>>(false);
  Receiver->SetOffer([written](StreamOperationEventArgs& e) {
    e.SetBucket(std::make_shared<Bucket>([written](int) { *written = true; }));
  });
  Task<Result> sending =
      Client->SendStreamAsync(std::make_shared<PatternStream>(int64_t{1} << 32), NewOperator());
  ASSERT_TRUE(WaitUntil([&] { return written->load(); }));
  const auto closed = std::chrono::steady_clock::now();
  Client->Close("离开");
  Result sent = sending.Get();
  EXPECT_NE(sent.ResultCode(), ResultCode::Success);
  EXPECT_NE(sent.ResultCode(), ResultCode::Default);
  std::vector<Finished> done = Receiver->WaitFinished(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].Outcome.ResultCode(), ResultCode::Success);
  EXPECT_NE(done[0].Outcome.ResultCode(), ResultCode::Default);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 5s) << "no end waited for a time-out";
}

TEST_F(TcpStreamTest, TheServiceSendsToAClientWhosePluginsDecideAndHearTheEnd) {
  auto end = std::make_shared<StreamEnd>();
  end->SetOffer(AcceptInto);
  auto plugin = std::make_shared<CorvaneRpcActionPlugin<TcpCorvaneRpcClient>>();
  plugin
      ->SetStreamTransfering(
          [end](TcpCorvaneRpcClient&, StreamOperationEventArgs& e) { end->Transfering(e); })
      .SetStreamTransfered([end](TcpCorvaneRpcClient&, StreamStatusEventArgs& e) { end->Transfered(e); });
  auto client = Host.Connected([&](CorvaneConfig& config) {
    SetDefaultId(config, "viewer");
    config.UsePlugin();
    config.PluginsManager()->Add(plugin);
  });
  std::shared_ptr<TcpCorvaneRpcSocketClient> connection;
  ASSERT_TRUE(Host.Service->TryGetSocketClient("viewer", connection));

  EXPECT_EQ(connection->SendStream(std::make_shared<PatternStream>(kChunk + 1), NewOperator()).ResultCode(),
            ResultCode::Success);
  Finished done = end->WaitFinished(1).back();
  EXPECT_EQ(done.Outcome.ResultCode(), ResultCode::Success);
  EXPECT_TRUE(done.Into && done.Into->HoldsPattern(kChunk + 1));
}

}  // namespace
}  // namespace Corvane::Testing
