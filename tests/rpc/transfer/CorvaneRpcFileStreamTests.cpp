#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/Exceptions.h>
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/FileResourceController.h>

#include "TransferTesting.h"

namespace Corvane {
namespace {

using namespace Testing;
using namespace std::chrono_literals;

class FileStreamTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CorvaneRpcFileStream::SetSaveInterval(CorvaneRpcFileStream::kDefaultSaveInterval);
  }

  CorvaneRpcFileInfo Incoming(int64_t length) const {
    CorvaneRpcFileInfo info;
    info.Length = length;
    info.LastWriteTime = {638400000000001234, DateTimeKind::Utc};
    return info;
  }
  fs::path Data() const { return CorvaneRpcFileStream::DataPath(Save); }
  fs::path Record() const { return CorvaneRpcFileStream::RecordPath(Save); }

  TempFolder Folder;
  fs::path Save = Folder / "clip.bin";
};

TEST_F(FileStreamTest, AFreshReceiveOwesNothingToAnEarlierAttemptAndEndsAsExactlyItsBytes) {
  WriteText(Save, "the old file");
  WriteText(Data(), "stale bytes of an attempt that went further");
  WriteText(Record(), "{}");
  auto file = CorvaneRpcFileStream::Create(Save, Incoming(5), false);
  EXPECT_FALSE(fs::exists(Record()));
  EXPECT_EQ(fs::file_size(Data()), 0U);
  file->Write(View("hel"));
  file->Write(View("lo"));
  EXPECT_EQ(ReadText(Save), "the old file") << "the old file stays until the end";
  file->FinishStream();
  EXPECT_EQ(ReadText(Save), "hello");
  EXPECT_FALSE(fs::exists(Data()));

  auto empty = CorvaneRpcFileStream::Create(Save, Incoming(0), false);
  empty->FinishStream();
  EXPECT_TRUE(fs::is_regular_file(Save));
  EXPECT_EQ(fs::file_size(Save), 0U);
}

TEST_F(FileStreamTest, AWrongLengthFailsAndLeavesBothTheOldFileAndTheReceivedBytes) {
  WriteText(Save, "the old file");
  auto file = CorvaneRpcFileStream::Create(Save, Incoming(11), false);
  file->Write(View("0123456789"));
  try {
    file->FinishStream();
    ADD_FAILURE() << "a short file was put in place";
  } catch (const CorvaneException& failure) {
    EXPECT_STREQ(failure.what(), "已完成传输，但是文件长度不对。");
  }
  EXPECT_THROW(file->Write(View("ab")), CorvaneException) << "data past the length";
  file.reset();
  EXPECT_EQ(ReadText(Save), "the old file");
  EXPECT_EQ(ReadText(Data()), "0123456789");

  // A destination that cannot be replaced keeps what was there, and the received bytes too.
  fs::remove(Save);
  fs::create_directories(Save / "taken");
  auto blocked = CorvaneRpcFileStream::Create(Save, Incoming(2), false);
  blocked->Write(View("ab"));
  EXPECT_THROW(blocked->FinishStream(), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(Save / "taken"));
  EXPECT_EQ(ReadText(Data()), "ab");
}

TEST_F(FileStreamTest, AnInterruptedReceiveResumesFromItsRecordAndEndsByteForByte) {
  CorvaneRpcFileStream::SetSaveInterval(0ms);
  const std::string content = "0123456789abcdef";
  CorvaneRpcFileInfo info = Incoming(static_cast<int64_t>(content.size()));
  {
    auto first = CorvaneRpcFileStream::Create(Save, info, true);
    first->Write(View(content.substr(0, 4)));
    first->Write(View(content.substr(4, 4)));
  }  // the connection drops
  // The record lags one chunk behind the data: the safe side.
  EXPECT_EQ(SerializeConvert::JsonDeserializeFromFile<CorvaneRpcFileInfo>(Record()).Position, 4);

  CorvaneRpcFileInfo again = Incoming(info.Length);
  ASSERT_TRUE(FileResourceController().TryReadTempInfo(Save, TransferFlags::BreakpointResume, again));
  EXPECT_EQ(again.Position, 4);
  auto second = CorvaneRpcFileStream::Create(Save, again, true);
  second->Write(View(content.substr(4)));
  second->FinishStream();
  EXPECT_EQ(ReadText(Save), content);
  EXPECT_FALSE(fs::exists(Record()));

  CorvaneRpcFileInfo beyond = Incoming(4);
  beyond.Position = 5;
  EXPECT_THROW(CorvaneRpcFileStream::Create(Save, beyond, true), ArgumentOutOfRangeException);
}

TEST_F(FileStreamTest, OneReceivePerDestinationAndASecondWaitsForTheFirstToEnd) {
  auto first = CorvaneRpcFileStream::Create(Save, Incoming(1), false);
  auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(CorvaneRpcFileStream::Create(Folder / "." / "clip.bin", Incoming(1), false, 100ms),
               CorvaneException);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  auto other = CorvaneRpcFileStream::Create(Folder / "other.bin", Incoming(1), false, 0ms);

  // A retry right after the first ends (a cancel) gets the destination.
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    first.reset();
  });
  auto retry = CorvaneRpcFileStream::Create(Save, Incoming(1), false, 5s);
  release.join();
  retry->Write(View("x"));
  retry->FinishStream();
  EXPECT_EQ(ReadText(Save), "x");
  EXPECT_THROW(CorvaneRpcFileStream::Create(std::string("a\0b", 3), Incoming(1), false), ArgumentException);
}

}  // namespace
}  // namespace Corvane
