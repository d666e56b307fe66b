/*
 * Runs a pipeline adapter against a fake connection and checks which bytes its readers get, in
 * what order, and what happens when they fail, stall or leave bytes unread. Tests feed in blocks;
 * the adapter's callback passes a Pipeline to a shared Readers record, which numbers the reader,
 * runs the test's handler and keeps the bytes it read. Readers may be on other threads, so a test
 * waits on that record's condition variable before it compares results. The harness disposes the
 * adapter and then waits for readers still inside a handler, because handlers refer to the test's
 * locals.
 */
#include <corvane/sockets/adapters/PipelineDataHandlingAdapter.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "AdapterTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

namespace {

// Upper limit for a wait, not a delay: a wait ends as soon as its condition holds. It is also the
// harness's default read timeout.
constexpr auto kWait = 10s;

/// What the readers did, shared with the reader tasks, which may start after the test's last step.
struct Readers {
  using Handler = std::function<void(Pipeline& pipeline, int index)>;

  // Guards the counters, flags and bytes below. The handler needs no lock, since the harness sets
  // it before it installs the callback and it is only called afterwards.
  std::mutex mutex;
  std::condition_variable changed;
  Handler handler;
  std::vector<Bytes> taken;  // what each reader read, by reader
  // Doubles as the index of the next reader; entered equal to left means that no reader is
  // running.
  int entered = 0;
  int left = 0;
  int overlaps = 0;
  bool released = false;
  // Set by the harness destructor. A reader that starts later returns without calling the handler,
  // whose captured references may be dead by then.
  bool closed = false;

  void Run(Pipeline& pipeline) {
    int index;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (entered != left) ++overlaps;
      index = entered++;
      // The slot exists before the handler runs, so a reader that reads nothing still shows up as
      // an empty entry.
      taken.emplace_back();
    }
    // Counts the reader out on every exit, including a throw from the handler. Without it the next
    // reader would count as an overlap and the harness destructor would wait out its full limit.
    struct Leave {
      Readers& readers;
      ~Leave() {
        std::lock_guard lock(readers.mutex);
        ++readers.left;
        readers.changed.notify_all();
      }
    } leave{*this};
    // Runs outside the lock, because handlers lock the same mutex themselves and may block in a
    // read.
    handler(pipeline, index);
  }

  /// Reads exactly `count` bytes for reader `index`.
  void ReadExactly(Pipeline& pipeline, int index, size_t count) {
    // A read may bring fewer bytes than asked for, so the loop asks for the rest: of 10 bytes, a
    // first read of 6 leaves a second request for 4. Each part is recorded as it arrives, so the
    // test can see progress while the reader still waits.
    while (count > 0) {
      Bytes buffer(count);
      const auto got = static_cast<size_t>(pipeline.Read(buffer));
      std::lock_guard lock(mutex);
      auto& mine = taken[static_cast<size_t>(index)];
      mine.insert(mine.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
      count -= got;
      changed.notify_all();
    }
  }

  /// Blocks a reader until the test releases it.
  void WaitReleased() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kWait, [&] { return released; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }

  // The predicate runs with the mutex held: it may read the fields directly but must not call a
  // member that locks, such as AllTaken. The result is false if the time runs out first.
  template <class Pred>
  bool WaitFor(Pred done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kWait, done);
  }
  // Joins the slots in the order the readers entered, which is stream order only while readers do
  // not overlap.
  Bytes AllTaken() {
    std::lock_guard lock(mutex);
    Bytes all;
    for (const auto& bytes : taken) all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
  }
};

/// A pipeline adapter bound to a connection with a recording logger; the test thread plays the
/// connection's receive path.
struct PipelineHarness {
  explicit PipelineHarness(Readers::Handler handler, std::chrono::milliseconds readTimeout = kWait)
      : adapter(std::make_shared<PipelineDataHandlingAdapter>(readTimeout)) {
    readers->handler = std::move(handler);
    // Captures the shared record by value, not the harness, so a reader task that starts late
    // still finds it alive.
    adapter->SetReceivedCallBack([readers = readers](ByteBlock* block, IRequestInfo* request) {
      EXPECT_EQ(block, nullptr);
      auto* pipeline = dynamic_cast<Pipeline*>(request);
      // A failed ASSERT returns from this lambda only; the test itself goes on.
      ASSERT_NE(pipeline, nullptr);
      readers->Run(*pipeline);
    });
    adapter->OnLoaded(client);
  }
  /// Ends the reading and waits for every reader that began.
  ~PipelineHarness() {
    adapter->Dispose();
    readers->Release();
    std::unique_lock lock(readers->mutex);
    // Run checks this flag under the same lock, so a reader has either entered already and is
    // waited for below, or finds the flag set and leaves.
    readers->closed = true;
    readers->changed.wait_for(lock, kWait, [&] { return readers->entered == readers->left; });
  }

  // Takes the bytes by value so that they stay alive for the whole of ReceivedInput, which can
  // block until a reader has taken them.
  void Feed(Bytes bytes) {
    ByteBlock block{std::span<uint8_t>(bytes)};
    adapter->ReceivedInput(block);
  }

  std::shared_ptr<Readers> readers = std::make_shared<Readers>();
  std::shared_ptr<FakeTcpClient> client = std::make_shared<FakeTcpClient>();
  std::shared_ptr<PipelineDataHandlingAdapter> adapter;
};

}  // namespace

TEST(PipelineDataHandlingAdapter, HandsTheWholeStreamInOrderToOneReaderAtATime) {
  // The handler names harness while it is still being built, which relies on no reader running
  // before the constructor returns. Sizes run 1, 8, 2, 9 and so on; 13 readers in a row take each
  // size from 1 to 13 once, 91 bytes together. So 5000 bytes need 715 readers, the last of which
  // wants 7 bytes, gets 2 and waits until the harness is destroyed.
  PipelineHarness harness([&](Pipeline& pipeline, int index) {
    harness.readers->ReadExactly(pipeline, index, static_cast<size_t>(1 + index * 7 % 13));
  });
  const Bytes stream = Sequence(5000, 9);
  // Chunk sizes go 1, 4, 13, 40, 121, 63 and so on, never above 301, so the ends of chunks and of
  // reads rarely meet.
  for (size_t offset = 0, chunk = 1; offset < stream.size(); offset += chunk, chunk = chunk * 3 % 301 + 1) {
    const size_t end = std::min(stream.size(), offset + chunk);
    harness.Feed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                       stream.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  ASSERT_TRUE(harness.readers->WaitFor([&] {
    size_t total = 0;
    for (const auto& bytes : harness.readers->taken) total += bytes.size();
    return total == stream.size();
  }));
  EXPECT_EQ(harness.readers->AllTaken(), stream);
  // Locked only after AllTaken has returned, since that locks the same mutex.
  std::lock_guard lock(harness.readers->mutex);
  EXPECT_EQ(harness.readers->overlaps, 0);
  EXPECT_GT(harness.readers->entered, 600);
  EXPECT_TRUE(harness.client->Errors().empty());
}

TEST(PipelineDataHandlingAdapter, StartsTheNextReaderAtOnceForBytesTheLastOneLeft) {
  PipelineHarness harness(
      [&](Pipeline& pipeline, int index) { harness.readers->ReadExactly(pipeline, index, 10); });
  // Two readers take 10 bytes each; the third gets bytes 21 to 25 and waits inside its read for
  // the 5 of the next feed.
  harness.Feed(Sequence(25));  // two and a half requests in one receive
  harness.Feed(Sequence(5, 26));
  ASSERT_TRUE(harness.readers->WaitFor([&] { return harness.readers->left == 3; }));
  std::lock_guard lock(harness.readers->mutex);
  EXPECT_EQ(harness.readers->taken, std::vector<Bytes>({Sequence(10), Sequence(10, 11), Sequence(10, 21)}));
}

TEST(PipelineDataHandlingAdapter, LogsAFailingReaderAndGivesItsUnreadBytesToTheNext) {
  PipelineHarness harness([&](Pipeline& pipeline, int index) {
    harness.readers->ReadExactly(pipeline, index, index == 0 ? 3 : 7);
    if (index == 0) throw InvalidOperationException("读取失败");
  });
  harness.Feed(Sequence(10));
  ASSERT_TRUE(harness.readers->WaitFor([&] { return harness.readers->left == 2; }));
  {
    std::lock_guard lock(harness.readers->mutex);
    EXPECT_EQ(harness.readers->taken, std::vector<Bytes>({Sequence(3), Sequence(7, 4)}));
  }
  // Read without a further wait, so the failure has to be logged before the second reader is done.
  EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({"读取失败"}));
}

TEST(PipelineDataHandlingAdapter, AReaderThatReadsNothingLeavesTheBytesForTheNextReceive) {
  PipelineHarness harness([&](Pipeline& pipeline, int index) {
    if (index == 1) harness.readers->ReadExactly(pipeline, index, 6);
  });
  harness.Feed(Text("abc"));
  {
    // No wait comes before this check: the first reader must have finished by the time Feed
    // returns.
    std::lock_guard lock(harness.readers->mutex);
    EXPECT_EQ(harness.readers->left, 1);  // and no second reader took its place
  }
  harness.Feed(Text("def"));
  ASSERT_TRUE(harness.readers->WaitFor([&] { return harness.readers->left == 2; }));
  std::lock_guard lock(harness.readers->mutex);
  EXPECT_EQ(harness.readers->taken, std::vector<Bytes>({{}, Text("abcdef")}));
}

TEST(PipelineDataHandlingAdapter, LogsAndClosesWhenBytesCannotBeCarriedOn) {
  struct Case {
    const char* name;
    std::chrono::milliseconds readTimeout;
    bool readerBlocks;
    const char* reason;
  };
  // With a limit of 10, the first case feeds 6 bytes to a reader that blocks, so only the 100 ms
  // timeout can apply. In the second the reader returns at once without reading: 6 unread bytes
  // fit, 6 more make 12 and break the limit.
  const Case cases[] = {
      {"not taken in time", 100ms, true, PipelineDataHandlingAdapter::kNotTaken},
      {"unread past the limit", kWait, false, PipelineDataHandlingAdapter::kUnreadTooLong},
  };
  for (const auto& test : cases) {
    PipelineHarness harness(
        [&](Pipeline&, int) {
          if (test.readerBlocks) harness.readers->WaitReleased();
        },
        test.readTimeout);
    harness.adapter->SetMaxPackageSize(10);
    harness.Feed(Sequence(6));
    if (!test.readerBlocks) {
      EXPECT_TRUE(harness.client->Closes().empty()) << test.name;  // 6 bytes are kept
      harness.Feed(Sequence(6));
    }
    EXPECT_EQ(harness.client->Errors(), std::vector<std::string>({test.reason})) << test.name;
    EXPECT_EQ(harness.client->Closes(), std::vector<std::string>({test.reason})) << test.name;
  }
}

TEST(PipelineDataHandlingAdapter, WritesGoToTheConnectionRaw) {
  PipelineHarness harness([&](Pipeline& pipeline, int index) {
    harness.readers->ReadExactly(pipeline, index, 4);
    EXPECT_TRUE(pipeline.CanWrite());
    pipeline.Write(Text("pong"));
  });
  harness.client->Connect();
  harness.Feed(Text("ping"));
  ASSERT_TRUE(harness.readers->WaitFor([&] { return harness.readers->left == 1; }));
  // The recorded name tells a raw send from one recorded as Send. The write happens inside the
  // handler, so it is complete once left is 1.
  EXPECT_EQ(harness.client->Sent(),
            std::vector<SocketTestSupport::SentItem>({{"DefaultSend", Text("pong")}}));
}

TEST(PipelineDataHandlingAdapter, DisposeReleasesTheReceiveAndEndsTheReader) {
  std::atomic<bool> readFailed{false};
  PipelineHarness harness([&](Pipeline& pipeline, int index) {
    harness.readers->ReadExactly(pipeline, index, 1);
    harness.readers->WaitReleased();
    try {
      harness.readers->ReadExactly(pipeline, index, 1);
    } catch (const ObjectDisposedException&) {
      readFailed = true;
    }
  });
  std::thread receive([&] { harness.Feed(Sequence(5)); });  // waits for a reader that has stopped
  ASSERT_TRUE(harness.readers->WaitFor(
      [&] { return !harness.readers->taken.empty() && !harness.readers->taken[0].empty(); }));
  // Dispose has to free the receive thread, which is stuck with 4 unread bytes, or join would
  // never return. It also comes before Release, so that the reader's second read meets a disposed
  // pipeline and throws although bytes were left.
  harness.adapter->Dispose();
  receive.join();
  harness.readers->Release();
  ASSERT_TRUE(harness.readers->WaitFor([&] { return harness.readers->left == 1; }));
  EXPECT_TRUE(readFailed);
  // Input after Dispose must start no reader, so entered stays at 1.
  harness.Feed(Sequence(5));
  std::lock_guard lock(harness.readers->mutex);
  EXPECT_EQ(harness.readers->entered, 1);
}
