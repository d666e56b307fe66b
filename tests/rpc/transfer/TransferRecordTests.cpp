#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>
#include <corvane/rpc/transfer/TransferType.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>

#include "../RecordTesting.h"

namespace Corvane {
namespace {

using namespace Wire;

// Router header of a direct record from "a" to no one, then Message (null), Sign 7, Status 1.
Bytes WaitHeader() {
  return Join({Bytes{0}, Str("a"), NullStr(), NullStr(), I64(7), Bytes{1}});
}

// A UTC date with ticks that no coarser clock would keep.
constexpr int64_t kTicks = 638400000000001234;
constexpr uint64_t kUtcFlag = 0x4000000000000000;

CorvaneRpcFileInfo SampleFile() {
  CorvaneRpcFileInfo file;
  file.LastWriteTime = {kTicks, DateTimeKind::Utc};
  file.LastAccessTime = {kTicks + 1, DateTimeKind::Utc};
  file.CreationTime = {kTicks + 2, DateTimeKind::Utc};
  file.Attributes = RemoteFileSystemInfo::kNormalAttribute;
  file.FullName = "/srv/clip.mp4";
  file.Name = "clip.mp4";
  file.MD5 = "0CC175B9C0F1B6A831C399E269772661";
  file.Length = 5'000'000'000;
  file.Position = 524288;
  return file;
}

Bytes SampleFileBytes() {
  return Join({Le(kTicks | kUtcFlag, 8), Le((kTicks + 1) | kUtcFlag, 8), Le((kTicks + 2) | kUtcFlag, 8),
               I32(128), Str("/srv/clip.mp4"), Str("clip.mp4"), Str("0CC175B9C0F1B6A831C399E269772661"),
               I64(5'000'000'000), I64(524288)});
}

TEST(FileRecords, EachRecordIsItsHandWrittenBytesAndEveryCutIsRefused) {
  WaitFileInfoPackage bare;
  bare.SetSourceId("a");
  bare.SetSign(7);
  bare.SetStatus(1);
  bare.SetFlags(TransferFlags::BreakpointResume | TransferFlags::MD5Verify);
  bare.SetSavePath("in/clip.mp4");
  bare.SetEventHashCode(-2);
  // Without metadata and file, the two null markers come before the flags.
  Bytes bareBytes = Join({WaitHeader(), Bytes{0, 0, 3}, Str("in/clip.mp4"), NullStr(), I32(-2)});
  EXPECT_EQ(RecordBytes(bare), bareBytes);
  ExpectEveryCutRefused<WaitFileInfoPackage>(bareBytes);

  WaitFileInfoPackage full = bare;
  full.SetMetadata(Metadata().Add("k", "v"));
  full.SetFileInfo(SampleFile());
  Bytes fullBytes = Join({WaitHeader(), Bytes{1}, I32(1), Str("k"), Str("v"), Bytes{1}, SampleFileBytes(),
                          Bytes{3}, Str("in/clip.mp4"), NullStr(), I32(-2)});
  EXPECT_EQ(RecordBytes(full), fullBytes);
  WaitFileInfoPackage read = ReadRecord<WaitFileInfoPackage>(fullBytes);
  EXPECT_EQ(read.Metadata()->Get("k"), "v");
  EXPECT_EQ(read.FileInfo()->LastWriteTime.Ticks, kTicks);
  EXPECT_EQ(read.FileInfo()->Position, 524288);
  EXPECT_EQ(read.EventHashCode(), -2);

  WaitTransferPackage transfer;
  transfer.SetSourceId("a");
  transfer.SetSign(7);
  transfer.SetStatus(1);
  transfer.SetChannelID(99);
  transfer.SetPath("/srv/clip.mp4");
  transfer.SetPosition(1024);
  transfer.SetEventHashCode(12345);
  Bytes transferBytes = Join({WaitHeader(), I32(99), Str("/srv/clip.mp4"), I64(1024), I32(12345)});
  EXPECT_EQ(RecordBytes(transfer), transferBytes);
  ExpectEveryCutRefused<WaitTransferPackage>(transferBytes);

  WaitSmallFilePackage small;
  small.SetSourceId("a");
  small.SetSign(7);
  small.SetStatus(1);
  small.SetPath("note.txt");
  small.SetData(Bytes{'h', 'i'});
  Bytes smallBytes = Join({WaitHeader(), Str("note.txt"), Bytes{0, 0}, Bytes{1}, I32(2), Raw("hi")});
  EXPECT_EQ(RecordBytes(small), smallBytes);
  ExpectEveryCutRefused<WaitSmallFilePackage>(smallBytes);
}

TEST(FileRecords, NoneAndEmptyStayApartOnTheWire) {
  WaitSmallFilePackage none;
  Bytes noneBytes = RecordBytes(none);
  // Null Data is the single byte 0, the last of the record.
  EXPECT_EQ(noneBytes.back(), 0);
  WaitSmallFilePackage readNone = ReadRecord<WaitSmallFilePackage>(noneBytes);
  EXPECT_FALSE(readNone.Data().has_value());
  EXPECT_FALSE(readNone.Metadata().has_value());
  EXPECT_FALSE(readNone.FileInfo().has_value());

  WaitSmallFilePackage empty;
  empty.SetData(Bytes{});
  empty.SetMetadata(Metadata());
  WaitSmallFilePackage readEmpty = ReadRecord<WaitSmallFilePackage>(RecordBytes(empty));
  ASSERT_TRUE(readEmpty.Data().has_value());
  EXPECT_TRUE(readEmpty.Data()->empty());
  ASSERT_TRUE(readEmpty.Metadata().has_value());
  EXPECT_EQ(readEmpty.Metadata()->Count(), 0);
}

TEST(FileRecords, TheResumeRecordKeepsItsPropertyNamesAndEveryTick) {
  CorvaneRpcFileInfo file = SampleFile();
  std::string json = SerializeConvert::ToJson(file);
  for (const char* name : {"\"Position\"", "\"MD5\"", "\"Length\"", "\"Name\"", "\"FullName\"",
                           "\"LastWriteTime\"", "\"LastAccessTime\"", "\"CreationTime\"", "\"Attributes\""})
    EXPECT_NE(json.find(name), std::string::npos) << name << " in " << json;
  auto back = SerializeConvert::FromJson<CorvaneRpcFileInfo>(json);
  EXPECT_EQ(RecordBytes(back), RecordBytes(file));

  // Linux names need not be UTF-8; the record must still be written, and read back.
  file.FullName = std::string("/srv/\xff\xfe.bin");
  EXPECT_NO_THROW(SerializeConvert::FromJson<CorvaneRpcFileInfo>(SerializeConvert::ToJson(file)));
}

TEST(FlowOperator, ProgressIsAShareFromZeroToOneAndSpeedCountsSinceTheLastCall) {
  FileOperator transfer;
  transfer.AddFlow(100);  // no length yet: no share, never a division by zero
  EXPECT_EQ(transfer.Progress(), 0.0F);
  EXPECT_EQ(transfer.CompletedLength(), 100);
  transfer.SetLength(400);
  EXPECT_FLOAT_EQ(transfer.Progress(), 0.25F);
  transfer.AddFlow(100);
  EXPECT_FLOAT_EQ(transfer.Progress(), 0.5F);
  EXPECT_EQ(transfer.Speed(), 200);
  EXPECT_EQ(transfer.Speed(), 0);
  transfer.AddFlow(1000);  // a peer that sends too much
  EXPECT_EQ(transfer.Progress(), 1.0F);
  transfer.SetFileCompletedLength(100);
  EXPECT_FLOAT_EQ(transfer.Progress(), 0.25F);

  EXPECT_FALSE(transfer.IsEnd());
  transfer.SetResult(Result::Success());
  EXPECT_TRUE(transfer.IsEnd());
  EXPECT_EQ(transfer.Result().ResultCode(), ResultCode::Success);
  EXPECT_EQ(transfer.Timeout(), std::chrono::seconds(10));
  EXPECT_EQ(transfer.MaxSpeed(), FlowOperator::kUnlimitedSpeed);
}

TEST(TransferType, OnlyThePullKindsArePulls) {
  for (int32_t value : {0, 2, 8, -1, 32}) EXPECT_FALSE(IsPull(static_cast<TransferType>(value))) << value;
  for (int32_t value : {1, 4, 16}) EXPECT_TRUE(IsPull(static_cast<TransferType>(value))) << value;
}

TEST(FileOperationEventArgs, PathsAreTheOperatorsWhenThereIsOneAndTheEventsOwnOtherwise) {
  auto transfer = std::make_shared<FileOperator>();
  transfer->SetSavePath("a.bin");
  transfer->SetFlags(TransferFlags::DeleteWhenFail);
  FileOperationEventArgs push(TransferType::Push, transfer, std::nullopt);
  push.SetSavePath("b.bin");
  EXPECT_EQ(transfer->SavePath(), "b.bin");
  EXPECT_EQ(push.Flags(), TransferFlags::DeleteWhenFail);

  FileOperationEventArgs small(TransferType::SmallPull, Metadata().Add("k", "v"), std::nullopt);
  small.SetResourcePath("c.bin");
  small.IsPermitOperation = true;
  small.Message = "ok";
  EXPECT_EQ(small.ResourcePath(), "c.bin");
  EXPECT_EQ(small.Flags(), TransferFlags::None);
  FileTransferStatusEventArgs done(Result::Success(), small);
  EXPECT_EQ(done.TransferType(), TransferType::SmallPull);
  EXPECT_EQ(done.ResourcePath(), "c.bin");
  EXPECT_EQ(done.Metadata()->Get("k"), "v");
  EXPECT_FALSE(done.IsPermitOperation);
  EXPECT_TRUE(done.Message.empty());
}

}  // namespace
}  // namespace Corvane
