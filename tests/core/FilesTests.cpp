/*
 * Exercises the file pool, the digests and the file and folder helpers, mostly on real files in a
 * temporary folder that goes away with the test. The pool shares one open storage per path and
 * counts its references: readers, writers and streams are views that give their own reference back
 * on Dispose, while a storage taken bare is given back through TryReleaseFile or taken away by the
 * sweep. Many assertions compare exact message texts, so rewording a message breaks them.
 * Background work is awaited by polling a condition with a time limit, not by sleeping for a fixed
 * time.
 */
#include <corvane/core/Exceptions.h>
#include <corvane/core/files/DirectoryUtility.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/core/files/FileUtility.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "core/ExceptionSupport.h"
#include "core/FileTestSupport.h"

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Only a view: nothing is copied, so the text has to outlive the span. A temporary as in
// Write(Bytes("ab")) lasts until the end of that statement, which is enough for a direct call but
// not for keeping the span.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads from the reader's current position to the end, not from the start of the file. The small
// default chunk forces several reads: "0123456789" arrives as 4, 4 and 2 bytes, and the following
// 0 ends the loop. Only count bytes are appended, since the buffer still holds older bytes after a
// short read.
std::string ReadAll(FileStorageReader& reader, size_t chunk = 4) {
  std::string text;
  std::vector<uint8_t> buffer(chunk);
  for (int32_t count; (count = reader.Read(buffer)) > 0;) text.append(buffer.begin(), buffer.begin() + count);
  return text;
}

// Compares the exact text, so pass the absolute path that the pool keeps, not a relative spelling
// of it.
bool IsPooled(const FilePool& pool, const fs::path& path) {
  auto paths = pool.GetAllPaths();
  return std::find(paths.begin(), paths.end(), path.string()) != paths.end();
}

// Answers false only when nothing is thrown; an exception of another type passes through to the
// caller. The plain bool lets a worker thread add results up.
template <class E>
bool Throws(const std::function<void()>& action) {
  try {
    action();
  } catch (const E&) {
    return true;
  }
  return false;
}

/// A readable in-memory stream for the digests.
class BytesStream final : public Stream {
 public:
  // A failing stream still claims to be readable and throws only in Read, so that a digest fails
  // halfway and not at its first check.
  explicit BytesStream(std::string bytes, bool failing = false)
      : m_bytes(std::move(bytes)), m_failing(failing) {}
  bool CanRead() const override { return true; }
  bool CanSeek() const override { return true; }
  bool CanWrite() const override { return false; }
  int64_t Length() const override { return static_cast<int64_t>(m_bytes.size()); }
  int64_t Position() const override { return m_position; }
  void SetPosition(int64_t position) override { m_position = position; }
  int32_t Read(std::span<uint8_t> buffer) override {
    if (m_failing) throw InvalidOperationException("read failed");
    // Reads are cut to what is left: "xxabc" at position 2 gives at most 3 bytes, moves to 5, and
    // the next read returns 0, which callers take as the end.
    size_t count = std::min(buffer.size(), m_bytes.size() - static_cast<size_t>(m_position));
    std::memcpy(buffer.data(), m_bytes.data() + m_position, count);
    m_position += static_cast<int64_t>(count);
    return static_cast<int32_t>(count);
  }
  void Write(std::span<const uint8_t>) override { throw NotSupportedException(); }
  int64_t Seek(int64_t offset, SeekOrigin) override { return m_position = offset; }
  void SetLength(int64_t) override { throw NotSupportedException(); }

 private:
  std::string m_bytes;
  bool m_failing;
  int64_t m_position = 0;
};

// Members are destroyed in reverse order, so the fixture lets go of the pool before the folder and
// its files are removed. Keep the pool declared last.
class FilePoolTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::shared_ptr<FilePool> pool = FilePool::Create();
};

}  // namespace

TEST_F(FilePoolTest, ReadersShareOneStorageUntilTheLastRelease) {
  auto path = folder / "shared.txt";
  WriteText(path, "0123456789");
  auto first = pool->GetFileStorageForRead(path);
  auto second = pool->GetFileStorageForRead(path);
  EXPECT_EQ(first, second);
  // Two requests give one shared object but two references, and each needs a release of its own.
  EXPECT_EQ(pool->GetReferenceCount(path), 2);

  // The first release still lowers the count from 2 to 1. The error reports that the file stays
  // open, and its text names the one holder left.
  Result held = pool->TryReleaseFile(path);
  EXPECT_EQ(held.ResultCode(), ResultCode::Error);
  EXPECT_EQ(held.Message(), "路径‘" + path.string() + "’对应的流文件，仍然被‘1’对象应用。");

  Result closed = pool->TryReleaseFile(path);
  EXPECT_EQ(closed.ResultCode(), ResultCode::Success);
  EXPECT_EQ(closed.Message(), "流成功释放。");
  EXPECT_FALSE(IsPooled(*pool, path));
  std::vector<uint8_t> buffer(4);
  // The pointer stays valid after the last release, but the storage behind it is closed and
  // refuses to read.
  EXPECT_EQ(MessageOf<ObjectDisposedException>([&] { first->Read(0, buffer); }), "Corvane.Core.FileStorage");
}

TEST_F(FilePoolTest, ReleaseReportsUnknownAndEmptyPaths) {
  auto path = folder / "never-opened.txt";
  // Releasing a path that is not pooled counts as success, since there is nothing left to close.
  // An empty path comes back as an error result and not as an exception.
  Result unknown = pool->TryReleaseFile(path);
  EXPECT_EQ(unknown.ResultCode(), ResultCode::Success);
  EXPECT_EQ(unknown.Message(), "没有找到路径‘" + path.string() + "’对应的流文件。");

  Result empty = pool->TryReleaseFile("");
  EXPECT_EQ(empty.ResultCode(), ResultCode::Error);
  EXPECT_EQ(empty.Message(), "参数‘path’为空。");
}

TEST_F(FilePoolTest, APathIsSharedInOneModeOnly) {
  auto readPath = folder / "read.txt";
  auto writePath = folder / "write.txt";
  WriteText(readPath, "r");
  // The first opener fixes the mode of a path for as long as it stays pooled. Both views are kept
  // in variables so that neither path is released before the checks below.
  auto reader = pool->GetReader(readPath);
  auto writer = pool->GetWriter(writePath);

  EXPECT_EQ(MessageOf<CorvaneException>([&] { pool->GetWriter(readPath); }),
            "该路径的文件已经被加载为仅读取模式。");
  // A stream counts as a writer, so it is refused on a path that is open for reading.
  EXPECT_EQ(MessageOf<CorvaneException>([&] { pool->GetFileStorageStream(readPath); }),
            "该路径的文件已经被加载为仅读取模式。");
  EXPECT_EQ(MessageOf<CorvaneException>([&] { pool->GetReader(writePath); }),
            "该路径的文件已经被加载为仅写入模式。");
  EXPECT_EQ(MessageOf<CorvaneException>([&] { pool->LoadFileForCacheRead(writePath); }),
            "该路径的文件已经被加载为其他模式。");
  // A refused request must not leave a reference behind, or the file would stay open after its
  // real holder is gone.
  EXPECT_EQ(pool->GetReferenceCount(readPath), 1);
  EXPECT_EQ(pool->GetReferenceCount(writePath), 1);
}

TEST_F(FilePoolTest, RefusesPathsItCannotShare) {
  // Caught by hand because the parameter name is checked along with the text.
  try {
    pool->GetReader("");
    ADD_FAILURE() << "an empty path was accepted";
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(), "“path”不能为 null 或空。");
    EXPECT_EQ(e.ParamName(), "path");
  }
  // The zero character is added as a string of its own because a literal would be cut at it.
  // System calls read a path only up to that character, so "a" would be opened instead of the path
  // that was asked for.
  std::string withNul = (folder / "a").string() + std::string(1, '\0') + "b";
  EXPECT_THROW(pool->GetWriter(withNul), ArgumentException);
  EXPECT_THROW(pool->GetReader(folder.Path()), fs::filesystem_error);
  EXPECT_THROW(pool->GetWriter(folder.Path()), fs::filesystem_error);
  EXPECT_THROW(pool->GetReader(folder / "missing.txt"), fs::filesystem_error);
  EXPECT_EQ(MessageOf<CorvaneException>([&] { pool->LoadFileForCacheRead(folder / "missing.txt"); }),
            "文件‘" + (folder / "missing.txt").string() + "’不存在。");
  // None of the refused requests may leave an entry in the pool.
  EXPECT_TRUE(pool->GetAllPaths().empty());
  EXPECT_EQ(MessageOf<ArgumentNullException>([] { FileStorageReader reader(nullptr); }), "fileStorage");
}

TEST_F(FilePoolTest, RefusesWhatIsNoRegularFileAtOnceAndStaysUsable) {
  auto fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto regular = folder / "regular.txt";
  WriteText(regular, "ok");
  // Runs on another thread because opening a FIFO normally waits for somebody at its other end.
  // The test thread stays free to notice that.
  auto refusals = std::async(std::launch::async, [&] {
    int refused = 0;
    for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
      // Each of the two paths adds one per refused call, so four calls on two paths make the 8
      // expected below. The hash does not throw for such a path; it gives no value.
      refused += Throws<fs::filesystem_error>([&] { pool->GetReader(path); });
      refused += Throws<fs::filesystem_error>([&] { pool->GetWriter(path); });
      refused += Throws<CorvaneException>([&] { pool->LoadFileForCacheRead(path); });
      refused += !FileUtility::GetFileHash256(path).has_value();
    }
    return refused;
  });
  // Uses a regular file at the same time, to show that a refusal in progress does not hold up the
  // rest of the pool.
  auto use = std::async(std::launch::async, [&] {
    auto reader = pool->GetReader(regular);
    return ReadAll(*reader);
  });
  if (refusals.wait_for(10s) != std::future_status::ready || use.wait_for(10s) != std::future_status::ready) {
    // The thread stuck in open() cannot be released, so end here rather than hang.
    std::fprintf(stderr, "opening a FIFO blocked the file pool\n");
    // A failed assertion would not get out of here: the destructors of futures made by std::async
    // wait for their threads. _Exit ends the process without running them.
    std::_Exit(1);
  }
  EXPECT_EQ(refusals.get(), 8);
  EXPECT_EQ(use.get(), "ok");
  EXPECT_TRUE(pool->GetAllPaths().empty());
  // Unlike the SHA-256 call in the loop, the MD5 call throws for the same path.
  EXPECT_THROW(FileUtility::GetFileMD5(fifo), fs::filesystem_error);
}

TEST_F(FilePoolTest, ReadersStopAtTheEndAndWritersOverwriteInPlace) {
  auto path = folder / "data.txt";
  WriteText(path, "0123456789");
  {
    auto reader = pool->GetReader(path);
    EXPECT_EQ(ReadAll(*reader), "0123456789");
    std::vector<uint8_t> buffer(4);
    // At the end a read returns 0 and leaves the position at 10; moving back makes the reader
    // usable again.
    EXPECT_EQ(reader->Read(buffer), 0);
    EXPECT_EQ(reader->Position(), 10);
    reader->SetPosition(7);
    EXPECT_EQ(ReadAll(*reader), "789");
  }
  // The block above has to end first. While its reader holds the path in read mode, a writer is
  // refused.
  auto writer = pool->GetWriter(path);
  EXPECT_EQ(writer->Position(), 0);
  writer->Write(Bytes("ab"));
  // Opening for writing does not truncate: "ab" replaced the first two of ten bytes, so the end is
  // still 10. "XY" then extends the file to 12.
  EXPECT_EQ(writer->SeekToEnd(), 10);
  writer->Write(Bytes("XY"));
  writer->Dispose();
  EXPECT_EQ(ReadText(path), "ab23456789XY");
  EXPECT_THROW(writer->Write(Bytes("late")), ObjectDisposedException);
  EXPECT_FALSE(IsPooled(*pool, path));
}

TEST_F(FilePoolTest, OffsetsBeyondFourGigabytesWork) {
  auto path = folder / "sparse.bin";
  // 5 GiB is 5368709120, more than 32 bits can hold. An offset cut to 32 bits would land at 1 GiB,
  // and the length check below would fail.
  constexpr int64_t kFarOffset = 5LL * 1024 * 1024 * 1024;
  auto writer = pool->GetWriter(path);
  writer->SetPosition(kFarOffset);
  // Only three bytes are written. On file systems with sparse files the gap before them takes up
  // no space.
  writer->Write(Bytes("far"));
  EXPECT_EQ(writer->GetFileStorage()->Length(), kFarOffset + 3);
  writer->Dispose();

  auto reader = pool->GetReader(path);
  reader->SetPosition(kFarOffset);
  EXPECT_EQ(ReadAll(*reader), "far");
  EXPECT_THROW(reader->SetPosition(-1), ArgumentOutOfRangeException);
}

TEST_F(FilePoolTest, CachedFileServesTheBytesLoadedAtCachingTime) {
  auto path = folder / "cached.txt";
  WriteText(path, "hello world");
  pool->LoadFileForCacheRead(path);
  // Loading again is harmless and, like the first load, takes no reference: the file is pooled
  // with a count of 0.
  pool->LoadFileForCacheRead(path);
  EXPECT_EQ(pool->GetReferenceCount(path), 0);
  // WriteText truncates the same file instead of putting a new one in its place, so the path still
  // names the file that was cached and the old bytes are served.
  WriteText(path, "changed on disk");

  auto reader = pool->GetReader(path);
  EXPECT_EQ(pool->GetReferenceCount(path), 1);
  auto storage = reader->GetFileStorage();
  EXPECT_TRUE(storage->Cache());
  EXPECT_EQ(storage->Length(), 11);
  // Flushing a cached storage has nothing to write and must not throw.
  storage->Flush();
  std::vector<uint8_t> buffer(8);
  // "world" starts at offset 6, so only 5 of the 8 requested bytes come back. Offset 11 is exactly
  // the end and gives 0, while 12 lies past it and throws.
  EXPECT_EQ(storage->Read(6, buffer), 5);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "world");
  EXPECT_EQ(storage->Read(11, buffer), 0);
  EXPECT_THROW(storage->Read(12, buffer), ArgumentOutOfRangeException);
  // The storage reads above passed their own offsets, so the reader's position is still 0 and the
  // whole text follows.
  EXPECT_EQ(ReadAll(*reader), "hello world");
  EXPECT_EQ(MessageOf<NotSupportedException>([&] { storage->Write(0, Bytes("x")); }), "该流不允许写入。");
  // A cached file is held in read mode, so a writer is refused here as well.
  EXPECT_THROW(pool->GetWriter(path), CorvaneException);
}

TEST_F(FilePoolTest, ReferenceCountTakesTheKeyAsGiven) {
  auto path = folder / "relative.txt";
  WriteText(path, "x");
  auto relative = fs::relative(path);
  ASSERT_TRUE(relative.is_relative());
  auto reader = pool->GetReader(relative);
  // The getters turn a path into an absolute one before they pool it, but the count looks up the
  // text as given. The relative spelling therefore finds nothing, although its reader is open.
  EXPECT_EQ(pool->GetReferenceCount(relative), 0);
  EXPECT_EQ(pool->GetReferenceCount(path), 1);
  EXPECT_EQ(pool->GetReferenceCount(""), 0);
}

TEST_F(FilePoolTest, StreamsSeekWriteAndCannotRead) {
  auto path = folder / "stream.bin";
  WriteText(path, std::string(100, 'a'));
  auto stream = pool->GetFileStorageStream(path);
  EXPECT_FALSE(stream->CanRead());
  EXPECT_TRUE(stream->CanWrite());
  EXPECT_TRUE(stream->CanSeek());
  // 100 bytes less 10 gives 90. Writing "zz" moves to 92, and going back 2 gives 90 again.
  EXPECT_EQ(stream->Seek(-10, SeekOrigin::End), 90);
  stream->Write(Bytes("zz"));
  EXPECT_EQ(stream->Seek(-2, SeekOrigin::Current), 90);
  EXPECT_EQ(stream->Seek(5, SeekOrigin::Begin), 5);
  // From position 5, a step of -6 would end at -1, before the start of the file.
  EXPECT_THROW(stream->Seek(-6, SeekOrigin::Current), ArgumentOutOfRangeException);
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(MessageOf<NotSupportedException>([&] { stream->Read(buffer); }), "该流不允许读取。");
  // Cuts the file right behind the "zz" written at 90, which leaves 90 times 'a' and two 'z'.
  stream->SetLength(92);
  EXPECT_EQ(stream->Length(), 92);
  stream->Flush();
  stream->Dispose();
  EXPECT_EQ(ReadText(path), std::string(90, 'a') + "zz");
  // After Dispose the capability check quietly answers false, while Length throws.
  EXPECT_FALSE(stream->CanWrite());
  EXPECT_THROW(stream->Length(), ObjectDisposedException);
}

TEST_F(FilePoolTest, EachViewReleasesItsOwnStorageOnce) {
  auto path = folder / "views.txt";
  WriteText(path, "views");
  auto first = pool->GetFileStorageStream(path);
  auto second = pool->GetFileStorageStream(path);
  first->Dispose();
  // Neither a second Dispose nor the destructor may release again. Otherwise the count would drop
  // below the one reference that belongs to the other view.
  first->Dispose();
  first.reset();
  EXPECT_EQ(pool->GetReferenceCount(path), 1);

  // A bare release cannot close the file under `second`.
  EXPECT_EQ(pool->TryReleaseFile(path).ResultCode(), ResultCode::Error);
  EXPECT_EQ(pool->GetReferenceCount(path), 1);

  // Once the file is replaced, a new holder opens it afresh; the stale view releases only its own.
  WriteText(folder / "fresh.txt", "fresh");
  // The rename puts a different file at the path, while the open storage still refers to the old
  // one.
  fs::rename(folder / "fresh.txt", path);
  auto third = pool->GetWriter(path);
  second->Dispose();
  // The one reference counted is the new writer's; the old view's release did not touch it.
  EXPECT_EQ(pool->GetReferenceCount(path), 1);
  // Overwrites just the first byte of "fresh", which also proves that the new writer works on the
  // new file.
  third->Write(Bytes("F"));
  EXPECT_EQ(ReadText(path), "Fresh");

  // A bare reference adopted by a view is given back with it.
  auto storage = pool->GetFileStorageForWrite(path);
  EXPECT_EQ(pool->GetReferenceCount(path), 2);
  // The view takes over the reference counted above and does not add its own, so its Dispose
  // brings the count from 2 back to 1.
  FileStorageWriter adopted(storage);
  adopted.Dispose();
  EXPECT_EQ(pool->GetReferenceCount(path), 1);
}

TEST_F(FilePoolTest, DelayedReleaseClosesOnlyWhatNobodyTookAgain) {
  auto kept = folder / "kept.txt";
  auto dropped = folder / "dropped.txt";
  WriteText(kept, "k");
  WriteText(dropped, "d");
  // The returned storage is dropped, but its reference stays counted until it is released by path.
  pool->GetFileStorageForRead(kept);
  pool->GetFileStorageForRead(dropped);

  // The reference is given back at once; only the closing waits. Until the check runs, the file
  // stays pooled and can be taken again.
  Result later = pool->TryReleaseFile(kept, 50ms);
  EXPECT_EQ(later.ResultCode(), ResultCode::Success);
  EXPECT_EQ(later.Message(), "如果在50ms后引用仍然为0的话，即被释放。");
  EXPECT_TRUE(IsPooled(*pool, kept));
  auto reader = pool->GetReader(kept);
  // Released later and with a longer delay than the kept file. Once this one is gone, the other
  // check is due as well and has had its chance to close the wrong file.
  pool->TryReleaseFile(dropped, 60ms);

  EXPECT_TRUE(WaitUntil([&] { return !IsPooled(*pool, dropped); }));
  EXPECT_TRUE(IsPooled(*pool, kept));
  EXPECT_EQ(ReadAll(*reader), "k");
}

TEST_F(FilePoolTest, AnImmediateReleaseWinsOverAPendingOne) {
  auto path = folder / "twice.txt";
  WriteText(path, "t");
  pool->GetFileStorageForRead(path);
  pool->TryReleaseFile(path, 30ms);
  // Nobody holds a reference any more, so this release closes the file at once and does not wait
  // for the pending check.
  EXPECT_EQ(pool->TryReleaseFile(path).Message(), "流成功释放。");
  EXPECT_FALSE(IsPooled(*pool, path));

  // The pending check must not close the storage that replaced the released one.
  auto reader = pool->GetReader(path);
  auto marker = folder / "marker.txt";
  WriteText(marker, "m");
  pool->GetFileStorageForRead(marker);
  // The marker's check is due after the pending 30ms one. When the marker has left the pool, the
  // older check has had its time, and the reader must still work.
  pool->TryReleaseFile(marker, 40ms);
  EXPECT_TRUE(WaitUntil([&] { return !IsPooled(*pool, marker); }));
  EXPECT_EQ(ReadAll(*reader), "t");
}

TEST_F(FilePoolTest, GettersOpenAfreshWhenTheFileAtThePathChanged) {
  auto path = folder / "replaced.txt";
  auto oldWriter = pool->GetWriter(path);
  oldWriter->Write(Bytes("old"));
  // Deleting only removes the name. The old writer keeps its open file, so the next getter has to
  // notice that the path no longer leads there.
  FileUtility::Delete(path);
  auto newWriter = pool->GetWriter(path);
  EXPECT_NE(newWriter->GetFileStorage(), oldWriter->GetFileStorage());
  newWriter->Write(Bytes("new"));
  EXPECT_EQ(ReadText(path), "new");
  // Both writers go before the path is read, because a path can be pooled in one mode only.
  oldWriter->Dispose();
  newWriter->Dispose();

  auto oldReader = pool->GetReader(path);
  auto replacement = folder / "replacement.txt";
  WriteText(replacement, "replacement");
  fs::rename(replacement, path);
  auto newReader = pool->GetReader(path);
  EXPECT_EQ(ReadAll(*newReader), "replacement");
  // The replaced file lives on for the reader that opened it, with its old content.
  EXPECT_EQ(ReadAll(*oldReader), "new");
  oldReader->Dispose();
  EXPECT_EQ(pool->GetReferenceCount(path), 1);
}

TEST(FilePoolSweep, TakesBareAndCachedReferencesButNeverAViews) {
  TempFolder folder;
  // A timeout of zero makes an entry old enough by the next sweep, and sweeps come every 5ms, so
  // ageing shows up quickly.
  auto pool = FilePool::Create({.SweepInterval = 5ms, .AccessTimeout = 0ms});
  auto viewed = folder / "viewed.txt";
  auto bare = folder / "bare.txt";
  auto cached = folder / "cached.txt";
  for (const auto& path : {viewed, bare, cached}) WriteText(path, "data");

  auto reader = pool->GetReader(viewed);
  pool->GetFileStorageForRead(viewed);  // a bare reference beside the view
  // Two bare references on one path: the sweep has to take both before the file can leave the
  // pool.
  pool->GetFileStorageForRead(bare);
  pool->GetFileStorageForRead(bare);
  pool->LoadFileForCacheRead(cached);

  EXPECT_TRUE(WaitUntil([&] { return !IsPooled(*pool, bare) && !IsPooled(*pool, cached); }));
  // The count falls from 2 to 1: the bare reference is taken, the view's own one stays.
  EXPECT_TRUE(WaitUntil([&] { return pool->GetReferenceCount(viewed) == 1; }));

  // One more storage that ages out proves that further sweeps ran past the view.
  pool->GetFileStorageForRead(bare);
  EXPECT_TRUE(WaitUntil([&] { return !IsPooled(*pool, bare); }));
  EXPECT_EQ(pool->GetReferenceCount(viewed), 1);
  EXPECT_EQ(ReadAll(*reader), "data");
}

TEST(FilePoolSweep, ABareReleaseAfterTheSweepTookItsReferenceLeavesTheViewsFileOpen) {
  TempFolder folder;
  auto pool = FilePool::Create({.SweepInterval = 5ms, .AccessTimeout = 0ms});
  auto path = folder / "held.txt";
  WriteText(path, "held");
  auto reader = pool->GetReader(path);
  auto bare = pool->GetFileStorageForRead(path);
  // Waits until the sweep has taken the bare reference, since the checks below are about a release
  // that comes after it.
  ASSERT_TRUE(WaitUntil([&] { return pool->GetReferenceCount(path) == 1; }));

  // The bare holder releases as it should, after the sweep already took its reference.
  EXPECT_EQ(bare->TryReleaseFile().ResultCode(), ResultCode::Error);
  EXPECT_EQ(pool->TryReleaseFile(path).ResultCode(), ResultCode::Error);
  EXPECT_EQ(ReadAll(*reader), "held");

  // A view adopting a swept reference gets one of its own, so the first view cannot close it.
  FileStorageReader adopted(bare);
  EXPECT_EQ(pool->GetReferenceCount(path), 2);
  reader->Dispose();
  EXPECT_EQ(ReadAll(adopted), "held");
  adopted.Dispose();
  // Both views have given back their references, and the last Dispose closes the file at once.
  EXPECT_FALSE(IsPooled(*pool, path));
}

TEST(FilePoolConcurrency, HoldersComingAndGoingNeverGetAClosedStorage) {
  TempFolder folder;
  auto pool = FilePool::Create();
  auto path = folder / "busy.txt";
  WriteText(path, "busy");
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // Six threads open and drop the same path 200 times each, so one thread's last release can
    // fall together with another's request. A request must then get an open storage, be it the old
    // one or a new one.
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        try {
          auto reader = pool->GetReader(path);
          if (ReadAll(*reader) != "busy") ++failures;
        } catch (...) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(pool->GetAllPaths().empty());
}

TEST(FilePoolLifetime, TwinsRunOnThePoolAndADroppedPoolClosesItsFiles) {
  TempFolder folder;
  auto path = folder / "twin.txt";
  WriteText(path, "twin");
  auto pool = FilePool::Create();
  auto reader = pool->GetReaderAsync(path).Get();
  EXPECT_EQ(pool->GetReferenceCountAsync(path).Get(), 1);
  auto storage = pool->GetFileStorageForReadAsync(path).Get();
  // Reader and bare storage make two references. This release gives back the bare one and reports
  // the reader as still holding the file.
  EXPECT_EQ(pool->TryReleaseFileAsync(path).Get().ResultCode(), ResultCode::Error);
  std::weak_ptr<FilePool> weak = pool;
  pool.reset();
  // A finished twin's work item may hold the pool a moment longer.
  ASSERT_TRUE(WaitUntil([&] { return weak.expired(); }));
  std::vector<uint8_t> buffer(4);
  // Views do not keep the pool alive. When the pool goes it closes its files, and a reader that
  // outlives it finds its storage closed.
  EXPECT_THROW(reader->Read(buffer), ObjectDisposedException);
  // A storage can still be released after its pool is gone; this reports success instead of
  // failing.
  EXPECT_EQ(storage->TryReleaseFile().ResultCode(), ResultCode::Success);
}

TEST(FilePoolLifetime, TwinsRefuseBadArgumentsAtTheCall) {
  TempFolder folder;
  auto pool = FilePool::Create();
  std::string withNul = (folder / "a").string() + std::string(1, '\0');
  for (const fs::path& path : {fs::path(), fs::path(withNul)}) {
    // There is no Get() on the result here: the exception has to come from the call itself and not
    // later through the task.
    EXPECT_THROW(pool->GetFileStorageForReadAsync(path), ArgumentException);
    EXPECT_THROW(pool->GetFileStorageForWriteAsync(path), ArgumentException);
    EXPECT_THROW(pool->GetReaderAsync(path), ArgumentException);
    EXPECT_THROW(pool->GetWriterAsync(path), ArgumentException);
    EXPECT_THROW(pool->GetFileStorageStreamAsync(path), ArgumentException);
    EXPECT_THROW(pool->LoadFileForCacheReadAsync(path), ArgumentException);
  }

  auto path = folder / "views.bin";
  // Writer and stream share one storage, both being in write mode, so each of them has to be
  // disposed.
  auto writer = pool->GetWriter(path);
  auto stream = pool->GetFileStorageStream(path);
  EXPECT_THROW(stream->SeekAsync(-1, SeekOrigin::Begin), ArgumentOutOfRangeException);
  // The stream is still at 0, so one step back would be -1.
  EXPECT_THROW(stream->SeekAsync(-1, SeekOrigin::Current), ArgumentOutOfRangeException);
  EXPECT_THROW(stream->SetLengthAsync(-1), ArgumentOutOfRangeException);
  EXPECT_EQ(stream->SeekAsync(4, SeekOrigin::Begin).Get(), 4);
  stream->Dispose();
  writer->Dispose();
  EXPECT_THROW(stream->SeekAsync(0, SeekOrigin::End), ObjectDisposedException);
  EXPECT_THROW(stream->SetLengthAsync(0), ObjectDisposedException);
  EXPECT_THROW(writer->SeekToEndAsync(), ObjectDisposedException);
}

TEST(FileUtility, TwinsRefuseBadArgumentsAtTheCall) {
  TempFolder folder;
  EXPECT_THROW(FileUtility::GetRelativePathAsync("", "/a"), ArgumentNullException);
  EXPECT_THROW(FileUtility::GetRelativePathAsync("/a", ""), ArgumentNullException);
  // The base has to be rooted or a URI; "a/b" is neither.
  EXPECT_THROW(FileUtility::GetRelativePathAsync("a/b", "/a"), FormatException);
  EXPECT_EQ(FileUtility::GetRelativePathAsync("/a/b", "/a/c").Get(), "../c");
  EXPECT_THROW(FileUtility::GetStreamMD5Async(nullptr), ArgumentNullException);
  EXPECT_THROW(FileUtility::GetStreamHash256Async(nullptr), ArgumentNullException);
  EXPECT_THROW(FileUtility::GetStreamHashAsync(nullptr, HashAlgorithm::SHA1), ArgumentNullException);
  fs::create_directories(folder / "source" / "sub");
  // The folder checks also happen before any work is queued, both for a target inside the source
  // and for a source that does not exist.
  EXPECT_THROW(DirectoryUtility::CopyDirectoryAsync(folder / "source", folder / "source" / "sub"),
               ArgumentException);
  EXPECT_THROW(DirectoryUtility::CopyDirectoryAsync(folder / "missing", folder / "copy"),
               fs::filesystem_error);
}

TEST(FileUtility, DuplicateNamesTakeTheFirstFreeNumber) {
  TempFolder folder;
  WriteText(folder / "report.txt", "");
  WriteText(folder / "report(1).txt", "");
  WriteText(folder / "notes", "");
  fs::create_directory(folder / "photos.old");

  // The plain name and number 1 are taken, so 2 is the first free one. The number goes before the
  // extension.
  EXPECT_EQ(FileUtility::GetDuplicateFileName(folder / "report.txt"), folder / "report(2).txt");
  EXPECT_EQ(FileUtility::GetDuplicateFileName(folder / "notes"), folder / "notes(1)");
  EXPECT_EQ(FileUtility::GetDuplicateFileName(folder / "free.txt"), folder / "free.txt");
  // For this folder the result drops the part behind the dot: photos.old becomes photos(1), not
  // photos(1).old.
  EXPECT_EQ(FileUtility::GetDuplicateDirectoryName(folder / "photos.old"), folder / "photos(1)");
  EXPECT_EQ(FileUtility::GetDuplicateDirectoryName(folder / "free"), folder / "free");
  EXPECT_EQ(FileUtility::GetDuplicateFileNameAsync(folder / "report.txt").Get(), folder / "report(2).txt");
}

TEST(FileUtility, LengthTexts) {
  // Below 1024 the count is shown as whole bytes, above that with two decimals: 1536 / 1024 gives
  // 1.50. The last value is 5 times 1024 cubed, which no longer fits in 32 bits.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0B"},           {1023, "1023B"},        {1024, "1.00Kb"},       {1536, "1.50Kb"},
      {1048576, "1.00Mb"}, {1073741824, "1.00Gb"}, {5368709120, "5.00Gb"},
  };
  for (const auto& [length, text] : cases) EXPECT_EQ(FileUtility::ToFileLengthString(length), text) << length;
}

TEST(FileUtility, DigestsAreUpperCaseHexOrNullOnFailure) {
  TempFolder folder;
  auto path = folder / "abc.txt";
  WriteText(path, "abc");
  EXPECT_EQ(FileUtility::GetFileMD5(path), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(FileUtility::GetFileHash256(path),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(FileUtility::GetFileHash(path, HashAlgorithm::SHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");

  BytesStream stream("xxabc");
  // A stream is digested from where it stands: skipping "xx" gives the digest of "abc". The
  // position is then left at the end, so digesting again covers no bytes and gives the digest of
  // empty input.
  stream.SetPosition(2);
  EXPECT_EQ(FileUtility::GetStreamMD5(stream), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(FileUtility::GetStreamMD5(stream), "D41D8CD98F00B204E9800998ECF8427E");
  stream.SetPosition(2);
  EXPECT_EQ(FileUtility::GetStreamHash256(stream), *FileUtility::GetFileHash256(path));

  BytesStream failing("abc", true);
  // A failing read yields no value instead of an exception, and so does the SHA-256 of a missing
  // file. Only the MD5 of a missing file throws.
  EXPECT_EQ(FileUtility::GetStreamHash(failing, HashAlgorithm::MD5), std::nullopt);
  EXPECT_EQ(FileUtility::GetFileHash256(folder / "missing"), std::nullopt);
  EXPECT_THROW(FileUtility::GetFileMD5(folder / "missing"), fs::filesystem_error);
  EXPECT_EQ(FileUtility::GetFileMD5Async(path).Get(), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(FileUtility::GetStreamMD5Async(std::make_shared<BytesStream>("abc")).Get(),
            "900150983CD24FB0D6963F7D28E17F72");
}

TEST(FileUtility, RelativePaths) {
  struct Case {
    const char* relativeTo;
    const char* path;
    const char* expected;
  };
  // The base is taken as a folder with or without a closing slash, so /a/b to /a/c/d.txt climbs
  // one level. Escapes are decoded only when the path itself is a URI: "c%20d" there becomes "c
  // d", while a plain path keeps its percent signs. Without a common root, such as two different
  // hosts, the path comes back unchanged.
  const Case cases[] = {
      {"/a/b", "/a/c/d.txt", "../c/d.txt"},
      {"/a/b/", "/a/c/d.txt", "../c/d.txt"},
      {"/a/b", "/a/b/100%#x.txt", "100%#x.txt"},
      {"/a/b", "/a/b/c/", "c/"},
      {"file:///a/b", "/a/x.txt", "../x.txt"},
      {"http://host/a/b", "http://host/a/c%20d", "c d"},
      {"http://host/a/", "http://other/a/c", "http://other/a/c"},
      {"http://host/a/", "/a/c", "/a/c"},
      {"file:///a/b", "file:///a/c%20d/e.txt", "../c d/e.txt"},
      {"/a/b", "file:///a/b/x%20y.txt", "x y.txt"},
      {"file:///a/b%20c", "/a/b c/d%20e.txt", "d%20e.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileUtility::GetRelativePath(c.relativeTo, c.path), c.expected)
        << c.relativeTo << " " << c.path;
  }
  EXPECT_EQ(MessageOf<ArgumentNullException>([] { FileUtility::GetRelativePath("", "/a"); }), "relativeTo");
  EXPECT_EQ(MessageOf<ArgumentNullException>([] { FileUtility::GetRelativePath("/a", ""); }), "path");
  EXPECT_THROW(FileUtility::GetRelativePath("a/b", "/a"), FormatException);
}

TEST(FileUtility, ListsAndDeletes) {
  TempFolder folder;
  WriteText(folder / "b.txt", "");
  WriteText(folder / "a.txt", "");
  fs::create_directory(folder / "sub");
  // The files were created in the order b, a, so this also checks the sorting. Folders are left
  // out.
  EXPECT_EQ(FileUtility::GetIncludeFileNames(folder.Path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(DirectoryUtility::GetDirectories(folder.Path()), std::vector<std::string>{"sub"});

  ::chmod((folder / "a.txt").c_str(), S_IRUSR);
  // Being read-only does not protect a file from Delete. A missing file is no error, and a folder
  // is silently left in place.
  FileUtility::Delete(folder / "a.txt");
  FileUtility::Delete(folder / "missing.txt");
  FileUtility::Delete(folder / "sub");
  FileUtility::DeleteAsync(folder / "b.txt").Get();
  EXPECT_FALSE(fs::exists(folder / "a.txt"));
  EXPECT_FALSE(fs::exists(folder / "b.txt"));
  EXPECT_TRUE(fs::is_directory(folder / "sub"));
}

TEST(DirectoryUtility, CopiesATreeWithoutFollowingFolderLinks) {
  TempFolder folder;
  auto source = folder / "source";
  fs::create_directories(source / "sub" / "deeper");
  WriteText(source / "top.txt", "top");
  WriteText(source / "sub" / "inner.txt", "inner");
  // The link points back at the source, so a copy that followed it would descend without end.
  fs::create_directory_symlink(source, source / "sub" / "loop");

  // Two levels that do not exist yet, so the copy has to create the parent as well.
  auto dest = folder / "copy" / "nested";
  DirectoryUtility::CopyDirectory(source, dest);
  EXPECT_EQ(ReadText(dest / "top.txt"), "top");
  EXPECT_EQ(ReadText(dest / "sub" / "inner.txt"), "inner");
  EXPECT_TRUE(fs::is_directory(dest / "sub" / "deeper"));
  EXPECT_TRUE(fs::is_symlink(dest / "sub" / "loop"));

  WriteText(dest / "top.txt", "mine");
  // An existing file at the destination stops the copy and keeps its content; nothing is
  // overwritten.
  EXPECT_THROW(DirectoryUtility::CopyDirectory(source, dest), fs::filesystem_error);
  EXPECT_EQ(ReadText(dest / "top.txt"), "mine");
}

TEST(DirectoryUtility, RefusesADestinationInsideTheSource) {
  TempFolder folder;
  auto source = folder / "source";
  fs::create_directories(source / "sub");
  WriteText(source / "file.txt", "x");
  // A folder below the source, the source itself, and a path that leaves sub through ".." but is
  // still inside the source. The last one is caught only if the path is resolved before it is
  // compared.
  for (const auto& dest : {source / "sub" / "copy", source, source / "sub" / ".." / "copy"}) {
    EXPECT_THROW(DirectoryUtility::CopyDirectory(source, dest), ArgumentException) << dest;
  }
  // The refusal has to come before any folder is created.
  EXPECT_FALSE(fs::exists(source / "sub" / "copy"));
  EXPECT_FALSE(fs::exists(source / "copy"));
  // A neighbour whose path merely starts with the same parent is a valid destination.
  DirectoryUtility::CopyDirectoryAsync(source, folder / "sibling").Get();
  EXPECT_EQ(ReadText(folder / "sibling" / "file.txt"), "x");
}
