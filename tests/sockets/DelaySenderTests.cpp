/*
 * Drives a DelaySender into a recording sink and judges order, batching, flushing, failure and
 * disposal by the bytes that arrive. Wire supplies the raw send and logs writes under a mutex. Its
 * first write can be parked on a task source, so a test decides what piles up behind it, and must
 * call Release before it expects a Flush to succeed. Each test declares the wire before the
 * sender, because the raw send holds a plain pointer to the wire and the sender must be destroyed
 * first.
 */
#include <corvane/sockets/adapters/DelaySender.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <corvane/core/Task.h>
#include <corvane/core/WorkerPool.h>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t count, uint8_t value) {
  return Bytes(count, value);
}

QueueDataBytes Item(const Bytes& bytes) {
  return QueueDataBytes::CreateNew(bytes, 0, static_cast<int32_t>(bytes.size()));
}

/// The raw send of a connection: records every write; can hold the first write until released, or
/// fail it.
class Wire {
 public:
  // Affects only the first call: Waits parks it until Release and then records it, Fails throws
  // and records nothing. Later calls pass in every mode.
  enum class First { Passes, Waits, Fails };
  explicit Wire(First first = First::Passes) : m_first(first) {}

  DelaySender::RawSend Send() {
    return [this](std::span<const uint8_t> bytes) {
      // Counted before the throw or the wait, so Calls() includes a failed or held write while
      // Writes() lists only finished ones.
      const bool first = m_calls.fetch_add(1) == 0;
      if (first && m_first == First::Fails) throw InvalidOperationException("写入失败");
      if (first && m_first == First::Waits) {
        // Both steps come before the mutex is taken, so Writes() and Calls() stay usable while the
        // write is held.
        m_entered.SetResult();
        m_release.GetTask().Wait();
      }
      std::lock_guard lock(m_mutex);
      m_writes.emplace_back(bytes.begin(), bytes.end());
      m_changed.notify_all();
    };
  }
  /// Waits until the held first write has begun.
  void WaitUntilHeld() { m_entered.GetTask().Wait(); }
  void Release() { m_release.SetResult(); }

  std::vector<Bytes> Writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
  }
  // Drops the write boundaries, for tests in which the sender may group the bytes as it likes.
  Bytes Joined() const {
    Bytes joined;
    for (const auto& write : Writes()) joined.insert(joined.end(), write.begin(), write.end());
    return joined;
  }
  int Calls() const { return m_calls.load(); }
  // The predicate also sees writes recorded before the call; false means that the timeout passed
  // first.
  bool WaitForWrites(size_t count, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_writes.size() >= count; });
  }

 private:
  First m_first;
  std::atomic<int> m_calls{0};
  TaskSource<void> m_entered;
  TaskSource<void> m_release;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Bytes> m_writes;
};

}  // namespace

TEST(DelaySender, GathersABurstOfSmallSendsIntoFewWritesInOrder) {
  Wire wire(Wire::First::Waits);
  DelaySender sender(wire.Send());
  Bytes expected;
  for (int index = 0; index < 100; ++index) {
    auto bytes = Filled(100, static_cast<uint8_t>(index));
    sender.Send(Item(bytes));
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  wire.Release();
  ASSERT_TRUE(sender.Flush());
  EXPECT_EQ(wire.Joined(), expected);
  // The first write carries what was gathered when it began. The rest of the 10,000 bytes queues
  // while it is held, so it has to leave as one second write.
  EXPECT_LE(wire.Writes().size(), 2u);
}

TEST(DelaySender, WritesAnItemThatDoesNotFitTheBufferAlone) {
  Wire wire;
  DelaySender sender(wire.Send());
  // With 150, no neighbours can share a write: 100 + 200 and 200 + 100 both exceed it, and 200
  // does so alone. The three writes are therefore the same whatever the timing.
  sender.SetDelayLength(150);
  for (auto bytes : {Filled(100, 1), Filled(200, 2), Filled(100, 3)}) sender.Send(Item(bytes));
  ASSERT_TRUE(sender.Flush());
  EXPECT_EQ(wire.Writes(), std::vector<Bytes>({Filled(100, 1), Filled(200, 2), Filled(100, 3)}));
}

TEST(DelaySender, ADirectSendLeavesAfterEverythingQueuedBeforeIt) {
  Wire wire(Wire::First::Waits);
  DelaySender sender(wire.Send());
  sender.Send(Item(Filled(10, 1)));
  wire.WaitUntilHeld();
  sender.Send(Item(Filled(10, 2)));
  // Runs on the pool because the call must block while the first write is held; on the test thread
  // it would never reach Release.
  auto direct = RunOnPool([&] { sender.SendDirect(Filled(70000, 3)); });
  EXPECT_FALSE(direct.WaitFor(50ms)) << "the direct send overtook queued bytes";
  wire.Release();
  // Stands in place of a Flush: the direct bytes are the last, so once this returns the whole
  // stream must be recorded.
  direct.Get();
  Bytes expected = Filled(10, 1);
  for (auto part : {Filled(10, 2), Filled(70000, 3)})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(wire.Joined(), expected);
}

TEST(DelaySender, KeepsTheOrderOfEachThreadAcrossQueuedAndDirectSends) {
  constexpr int kThreads = 4;
  constexpr int kMessages = 200;
  constexpr size_t kTag = 3;  // thread, sequence number (2 bytes)
  Wire wire;
  DelaySender sender(wire.Send());
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int sequence = 0; sequence < kMessages; ++sequence) {
        // Sequences 9, 19, up to 199 go direct, so each thread mixes 180 queued and 20 direct
        // sends.
        const bool large = sequence % 10 == 9;
        // The fill value doubles as the thread tag in byte 0; bytes 1 and 2 are then overwritten
        // with the sequence, low byte first.
        Bytes message(large ? 70000 : 40, static_cast<uint8_t>(thread));
        message[1] = static_cast<uint8_t>(sequence);
        message[2] = static_cast<uint8_t>(sequence >> 8);
        if (large) {
          sender.SendDirect(message);
        } else {
          sender.Send(Item(message));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(sender.Flush());

  const Bytes stream = wire.Joined();
  int next[kThreads] = {};
  // Walks the stream from tag to tag, deriving each length from the sequence by the senders' rule.
  // A message that was split or overtaken makes a tag read wrong, and the asserts stop the walk.
  for (size_t offset = 0; offset + kTag <= stream.size();) {
    const int thread = stream[offset];
    ASSERT_LT(thread, kThreads);
    const int sequence = stream[offset + 1] | (stream[offset + 2] << 8);
    ASSERT_EQ(sequence, next[thread]) << "thread " << thread;
    ++next[thread];
    offset += sequence % 10 == 9 ? 70000 : 40;
  }
  for (int count : next) EXPECT_EQ(count, kMessages);
}

TEST(DelaySender, FlushWaitsForQueuedBytesAndGivesUpAfterItsTimeOut) {
  Wire wire(Wire::First::Waits);
  DelaySender sender(wire.Send());
  sender.Send(Item(Filled(10, 1)));
  sender.Send(Item(Filled(10, 2)));
  wire.WaitUntilHeld();
  // Cannot succeed, since the first write is still held; the short timeout only keeps the test
  // quick.
  EXPECT_FALSE(sender.Flush(20ms));
  wire.Release();
  EXPECT_TRUE(sender.Flush());
  EXPECT_EQ(wire.Joined().size(), 20u);
  EXPECT_FALSE(sender.Sending());
}

TEST(DelaySender, WritesNothingMoreAfterAFailedWrite) {
  Wire wire(Wire::First::Fails);
  TaskSource<std::string> reported;
  DelaySender sender(wire.Send(), DelaySender::kDefaultQueueLength,
                     [reported](std::exception_ptr error) { reported.SetResult(ExceptionMessage(error)); });
  sender.Send(Item(Filled(10, 1)));
  // Blocks until the error callback has run, so the checks below see the sender after its failure.
  EXPECT_EQ(reported.GetTask().Get(), "写入失败");
  EXPECT_TRUE(sender.Failed());

  sender.Send(Item(Filled(10, 2)));
  EXPECT_FALSE(sender.Flush());
  try {
    sender.SendDirect(Filled(10, 3));
    ADD_FAILURE() << "a direct send went out after the failure";
  } catch (const InvalidOperationException& error) {
    EXPECT_STREQ(error.what(), "写入失败");
  }
  // The one call is the failed write itself; neither the later queued item nor the direct send
  // reached the wire.
  EXPECT_EQ(wire.Calls(), 1);
  EXPECT_TRUE(wire.Writes().empty());
}

TEST(DelaySender, DisposeDiscardsQueuedBytesAndReleasesProducersWaitingForRoom) {
  Wire wire(Wire::First::Waits);
  DelaySender sender(wire.Send(), 100);
  // The queue holds 100 bytes. This item is taken out into the held write, which leaves room for
  // exactly the next one, so the third has to wait.
  sender.Send(Item(Filled(100, 1)));
  wire.WaitUntilHeld();
  sender.Send(Item(Filled(100, 2)));  // fills the queue
  auto waiting = RunOnPool([&] { sender.Send(Item(Filled(100, 3))); });
  EXPECT_FALSE(waiting.WaitFor(20ms)) << "a full queue took an item without waiting";
  auto direct = RunOnPool([&] { sender.SendDirect(Filled(10, 4)); });

  sender.Dispose();
  // Shows only that the blocked call ended; the direct send must also report the disposal by
  // throwing.
  EXPECT_TRUE(waiting.WaitFor(5s));
  EXPECT_TRUE(direct.WaitFor(5s));
  EXPECT_THROW(direct.Get(), ObjectDisposedException);
  wire.Release();
  ASSERT_TRUE(wire.WaitForWrites(1));
  // Polls Sending() because Flush returns false once the sender is disposed and so cannot tell
  // when the held write is over.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (sender.Sending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(wire.Writes(), std::vector<Bytes>({Filled(100, 1)}));
  EXPECT_FALSE(sender.Flush());
}
