#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>
#include <corvane/rpc/plugins/CorvaneRpcActionPlugin.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/rpc/transfer/FileResourceController.h>

#include "TcpFileTesting.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

/// Counts the files it stores, to show which controller a transport uses.
class CountingController : public FileResourceController {
 public:
  void WriteAllBytes(const fs::path& path, std::span<const uint8_t> buffer) const override {
    ++Writes;
    FileResourceController::WriteAllBytes(path, buffer);
  }
  mutable std::atomic<int> Writes{0};
};

class TcpSmallFileTest : public ::testing::Test {
 protected:
  TempFolder Folder;
  std::shared_ptr<CountingController> Controller = std::make_shared<CountingController>();
  RpcServiceHost<FileService> Host{[this](CorvaneConfig& config) {
    fs::create_directories(Folder / "service");
    SetRootPath(config, (Folder / "service").string());
    SetFileResourceController(*config.Container(), Controller);
  }};
};

TEST_F(TcpSmallFileTest, AClientAndTheServiceExchangeWholeFilesOverLoopback) {
  WriteText(Folder / "service" / "a.txt", "from the service");
  WriteText(Folder / "local.txt", "from a client");
  FileClient one(Host, Folder / "one", "one");

  PullSmallFileResult pulled = one.Client->PullSmallFile("a.txt");
  ASSERT_EQ(pulled.ResultCode(), ResultCode::Success) << pulled.Message().value_or("");
  EXPECT_EQ(pulled.Value(), Bytes("from the service"));
  fs::create_directories(Folder / "service" / "up");
  Result pushed = one.Client->PushSmallFileAsync("up/b.txt", Folder / "local.txt").Get();
  ASSERT_EQ(pushed.ResultCode(), ResultCode::Success) << pushed.Message().value_or("");
  EXPECT_EQ(ReadText(Folder / "service" / "up" / "b.txt"), "from a client");
  EXPECT_EQ(Controller->Writes.load(), 1) << "the service stores through its configured controller";
  EXPECT_TRUE(WaitUntil([&] { return Host.Service->Served().size() == 2; }));

  // The service reaches the client by its ID; an ID nobody has is an Error, not an exception.
  EXPECT_EQ(Host.Service->PushSmallFile("one", "down.txt", Folder / "local.txt").ResultCode(),
            ResultCode::Success);
  EXPECT_EQ(ReadText(Folder / "one" / "down.txt"), "from a client");
  EXPECT_EQ(Host.Service->PullSmallFileAsync("one", "down.txt").Get().Value(), Bytes("from a client"));
  EXPECT_TRUE(WaitUntil([&] { return one.Served() == 2; }));
  const std::string missing = "没有找到ID为9的客户端。";
  EXPECT_EQ(Host.Service->PushSmallFile("9", "x.txt", Folder / "local.txt").Message(), missing);
  EXPECT_EQ(Host.Service->PushSmallFileAsync("9", "x.txt", Folder / "local.txt").Get().Message(), missing);
  EXPECT_EQ(Host.Service->PullSmallFile("9", "x.txt").Message(), missing);
  EXPECT_EQ(Host.Service->PullSmallFileAsync("9", "x.txt").Get().ResultCode(), ResultCode::Error);
}

TEST_F(TcpSmallFileTest, ClientsExchangeFilesThroughAServiceThatChecksPullsAndPushesApart) {
  FileClient alice(Host, Folder / "alice", "alice");
  FileClient bob(Host, Folder / "bob", "bob");
  WriteText(Folder / "bob" / "b.txt", "bob's file");
  WriteText(Folder / "alice" / "a.txt", "alice's file");

  PullSmallFileResult pulled = alice.Client->PullSmallFile("bob", "b.txt");
  ASSERT_EQ(pulled.ResultCode(), ResultCode::Success) << pulled.Message().value_or("");
  EXPECT_EQ(pulled.Value(), Bytes("bob's file"));
  Result pushed = alice.Client->PushSmallFile("bob", "from-alice.txt", Folder / "alice" / "a.txt");
  ASSERT_EQ(pushed.ResultCode(), ResultCode::Success) << pushed.Message().value_or("");
  EXPECT_EQ(ReadText(Folder / "bob" / "from-alice.txt"), "alice's file");
  EXPECT_EQ(Host.Service->RouteTypes(), (std::vector<std::string>{"pullfile", "pushfile"}));
  EXPECT_TRUE(WaitUntil([&] { return bob.Served() == 2; }));
  EXPECT_EQ(Controller->Writes.load(), 0) << "relayed files never touch the service's disk";

  // A blank target is the service itself.
  WriteText(Folder / "service" / "s.txt", "the service's file");
  EXPECT_EQ(alice.Client->PullSmallFile(" ", "s.txt").Value(), Bytes("the service's file"));

  Result missing = alice.Client->PushSmallFile("carol", "x.txt", Folder / "alice" / "a.txt");
  EXPECT_EQ(missing.ResultCode(), ResultCode::Error);
  EXPECT_EQ(missing.Message(), "没有找到ID为carol的客户端。");

  Host.Service->Relays = false;
  WriteText(Folder / "alice" / "a.txt", "changed");
  Result refusedPush = alice.Client->PushSmallFile("bob", "from-alice.txt", Folder / "alice" / "a.txt");
  EXPECT_EQ(refusedPush.ResultCode(), ResultCode::Exception);
  EXPECT_EQ(refusedPush.Message(), "不转发");
  EXPECT_EQ(ReadText(Folder / "bob" / "from-alice.txt"), "alice's file");
  PullSmallFileResult refusedPull = alice.Client->PullSmallFile("bob", "b.txt");
  EXPECT_EQ(refusedPull.ResultCode(), ResultCode::Error);
  EXPECT_EQ(refusedPull.Message(), "远程终端拒绝该操作，反馈信息：不转发。");
}

}  // namespace
}  // namespace Corvane::Testing
