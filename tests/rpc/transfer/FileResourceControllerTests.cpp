#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/container/Container.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/FileResourceController.h>
#include <corvane/rpc/transfer/PeerPath.h>
#include <corvane/rpc/transfer/PullSmallFileResult.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>

#include "TransferTesting.h"

namespace Corvane {
namespace {

using namespace Testing;

/// Makes writes beyond `limit` bytes fail for this process as on a full disk, while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

 private:
  rlimit m_saved{};
};

TEST(FileResourceController, FullPathsJoinTheRootAsTextAndLeaveRootedPathsAlone) {
  FileResourceController controller;
  EXPECT_EQ(controller.GetFullPath("/srv/files", ""), "");
  EXPECT_EQ(controller.GetFullPath("/srv/files", "/etc/hosts"), "/etc/hosts");
  EXPECT_EQ(controller.GetFullPath("/srv/files", "a/../b"), "/srv/files/b");
  EXPECT_EQ(controller.GetFullPath("", "b"), (fs::current_path() / "b").string());
}

TEST(PeerPath, APeersPathStaysInsideTheRootWhateverItCarries) {
  TempFolder folder;
  fs::path root = folder / "root";
  fs::create_directories(root / "sub");
  WriteText(folder / "secret.txt", "secret");
  fs::create_symlink(folder / "secret.txt", root / "link-out");
  fs::create_symlink(folder.Path(), root / "dir-out");
  fs::create_symlink(root / "sub", root / "link-in");
  FileResourceController controller;
  const std::string base = root.string();
  struct Case {
    std::string Path;
    bool Inside;
  };
  const Case cases[] = {
      {"a.txt", true},
      {"sub/../a.txt", true},
      {"link-in/a.txt", true},
      {"new/dir/a.txt", true},
      {"../secret.txt", false},
      {"sub/../../secret.txt", false},
      {"new/../../secret.txt", false},
      {(folder / "secret.txt").string(), false},
      {"link-out", false},
      {"dir-out/secret.txt", false},
      {std::string("a.txt\0/../../secret.txt", 23), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInsideRoot(base, controller.GetFullPath(base, c.Path)), c.Inside) << c.Path;
    PeerPath resolved = PeerPath::Resolve(controller, base, c.Path, c.Path);
    EXPECT_EQ(resolved.Allowed, c.Inside) << c.Path;
  }
  // A root of "/" holds everything; a path the handler chose is the local side's affair.
  EXPECT_TRUE(IsInsideRoot("/", (folder / "secret.txt").string()));
  EXPECT_TRUE(PeerPath::Resolve(controller, base, "a.txt", "../secret.txt").Allowed);
  EXPECT_TRUE(IsInsideRoot("", (fs::current_path() / "x").string()));
  EXPECT_FALSE(IsInsideRoot(base + "x", (root / "a").string()));  // a prefix of the text is not a folder
}

TEST(FileResourceController, DescribesARegularFileAndRefusesAnythingElse) {
  TempFolder folder;
  WriteText(folder / "a.txt", "a");
  FileResourceController controller;
  RemoteFileInfo info;
  controller.GetFileInfo(folder / "a.txt", true, info);
  EXPECT_EQ(info.FullName, (folder / "a.txt").string());
  EXPECT_EQ(info.Name, "a.txt");
  EXPECT_EQ(info.Length, 1);
  EXPECT_EQ(info.MD5, "0CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(info.Attributes, RemoteFileSystemInfo::kNormalAttribute);
  EXPECT_EQ(info.LastWriteTime.Kind, DateTimeKind::Utc);
  auto written = std::chrono::file_clock::to_sys(fs::last_write_time(folder / "a.txt")).time_since_epoch();
  EXPECT_EQ(info.LastWriteTime.Ticks - DateTime::kUnixEpochTicks,
            std::chrono::floor<TimeSpan>(written).count());
  EXPECT_GE(info.CreationTime.Ticks, DateTime::kUnixEpochTicks);

  fs::permissions(folder / "a.txt", fs::perms::owner_read | fs::perms::group_read);
  controller.GetFileInfo(folder / "a.txt", false, info);
  EXPECT_EQ(info.Attributes, RemoteFileSystemInfo::kReadOnlyAttribute);

  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const fs::path& bad : {folder / "missing", folder.Path(), folder / "fifo"})
    EXPECT_THROW(controller.GetFileInfo(bad, false, info), fs::filesystem_error) << bad;
}

class TempInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Source.Length = 10;
    Source.LastWriteTime = {638400000000001234, DateTimeKind::Utc};
    Source.MD5 = "ABC";
  }
  // A record of an earlier attempt that got `position` bytes across, and `received` bytes on disk.
  void Leave(int64_t position, size_t received, CorvaneRpcFileInfo record) {
    record.Position = position;
    WriteText(CorvaneRpcFileStream::DataPath(Save), std::string(received, 'x'));
    SerializeConvert::JsonSerializeToFile(record, CorvaneRpcFileStream::RecordPath(Save));
  }
  bool Resumes(TransferFlags flags, CorvaneRpcFileInfo offered) {
    offered.Position = 0;
    bool resumes = FileResourceController().TryReadTempInfo(Save, flags, offered);
    Position = offered.Position;
    return resumes;
  }

  TempFolder Folder;
  fs::path Save = Folder / "clip.bin";
  CorvaneRpcFileInfo Source;
  int64_t Position = 0;
};

TEST_F(TempInfoTest, AResumeNeedsTheSameFileAndDataOnDiskUpToTheRecordedPosition) {
  constexpr auto kResume = TransferFlags::BreakpointResume;
  constexpr auto kChecked = TransferFlags::BreakpointResume | TransferFlags::MD5Verify;
  EXPECT_FALSE(Resumes(kResume, Source)) << "no record";

  Leave(6, 8, Source);
  EXPECT_TRUE(Resumes(kResume, Source));
  EXPECT_EQ(Position, 6);
  EXPECT_TRUE(Resumes(kChecked, Source));
  EXPECT_FALSE(Resumes(TransferFlags::None, Source));
  EXPECT_FALSE(Resumes(TransferFlags::MD5Verify, Source)) << "without BreakpointResume";

  CorvaneRpcFileInfo changed = Source;
  changed.Length = 11;
  EXPECT_FALSE(Resumes(kResume, changed)) << "another length";
  changed = Source;
  changed.LastWriteTime.Ticks += 1;
  EXPECT_FALSE(Resumes(kResume, changed)) << "changed at the same size, without a digest";
  EXPECT_TRUE(Resumes(kChecked, changed)) << "the digest decides";
  changed.MD5 = "ABD";
  EXPECT_FALSE(Resumes(kChecked, changed)) << "another digest";
  changed.MD5 = " ";
  EXPECT_FALSE(Resumes(kChecked, changed)) << "a blank digest";

  Leave(6, 5, Source);
  EXPECT_FALSE(Resumes(kResume, Source)) << "the data on disk falls short of the record";
  Leave(-1, 8, Source);
  EXPECT_FALSE(Resumes(kResume, Source)) << "a negative position";
  Leave(11, 20, Source);
  EXPECT_FALSE(Resumes(kResume, Source)) << "a position past the length";
  WriteText(CorvaneRpcFileStream::RecordPath(Save), "{not json");
  EXPECT_FALSE(Resumes(kResume, Source)) << "an unreadable record";
}

TEST(FileResourceController, WholeFilesAreReadThroughThePoolAndReplacedWholeOrNotAtAll) {
  TempFolder folder;
  fs::path file = folder / "a.txt";
  WriteText(file, "a much longer old content");
  FileResourceController controller;

  controller.WriteAllBytes(file, Bytes("new"));
  EXPECT_EQ(ReadText(file), "new");
  std::vector<uint8_t> buffer(3);
  EXPECT_EQ(controller.ReadAllBytes(file, buffer), 3);
  EXPECT_EQ(buffer, Bytes("new"));
  std::vector<uint8_t> larger(10);
  EXPECT_EQ(controller.ReadAllBytes(file, larger), 3);

  {
    FileSizeLimit full(1024);
    EXPECT_ANY_THROW(controller.WriteAllBytes(file, std::vector<uint8_t>(4096, 'x')));
  }
  EXPECT_EQ(ReadText(file), "new") << "a failed write keeps the old file";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
      << "no leftovers";

  EXPECT_THROW(controller.WriteAllBytes(std::string("a\0b", 3), Bytes("x")), ArgumentException);
  auto writer = FilePool::Default().GetWriter(folder / "held.txt");
  EXPECT_ANY_THROW(controller.ReadAllBytes(folder / "held.txt", buffer)) << "pooled for writing";
}

TEST(PullSmallFileResult, SavesTheWholeValueOrTouchesNothing) {
  TempFolder folder;
  fs::path file = folder / "a.txt";
  WriteText(file, "a much longer old content");

  PullSmallFileResult failed(ResultCode::Error, "远程终端拒绝该操作，反馈信息：。");
  EXPECT_EQ(failed.Save(file, true).ResultCode(), ResultCode::Exception);
  EXPECT_EQ(ReadText(file), "a much longer old content");

  PullSmallFileResult pulled(Bytes("new"));
  EXPECT_EQ(pulled.ResultCode(), ResultCode::Success);
  Result kept = pulled.Save(file, false);
  EXPECT_EQ(kept.ResultCode(), ResultCode::Exception);
  EXPECT_EQ(kept.Message(), "文件‘" + file.string() + "’已存在。");
  EXPECT_EQ(ReadText(file), "a much longer old content");
  EXPECT_EQ(pulled.Save(file, true).ResultCode(), ResultCode::Success);
  EXPECT_EQ(ReadText(file), "new");
  EXPECT_EQ(pulled.Save(folder / "fresh.txt", false).ResultCode(), ResultCode::Success);
  EXPECT_EQ(pulled.Save(folder / "missing" / "a.txt", true).ResultCode(), ResultCode::Exception);
}

TEST(CorvaneRpcContainerExtension, AContainerWithoutAControllerSharesTheDefault) {
  auto first = Container::Create();
  auto second = Container::Create();
  auto shared = GetFileResourceController(*first);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(GetFileResourceController(*second), shared);
  auto own = std::make_shared<FileResourceController>();
  SetFileResourceController(*first, own);
  EXPECT_EQ(GetFileResourceController(*first), own);
  EXPECT_EQ(GetFileResourceController(*second), shared);
  SetFileResourceController<FileResourceController>(*second);
  auto built = GetFileResourceController(*second);
  EXPECT_NE(built, shared);
  EXPECT_EQ(GetFileResourceController(*second), built) << "built once";
}

}  // namespace
}  // namespace Corvane
