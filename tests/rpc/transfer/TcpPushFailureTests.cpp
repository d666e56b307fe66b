// A push that the receiving end admits but cannot open a file for.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/FileOperator.h>

#include "TcpFileTesting.h"

namespace Corvane::Testing {
namespace {

std::shared_ptr<FileOperator> PushOf(const std::string& resource, const std::string& save) {
  auto op = std::make_shared<FileOperator>();
  op->SetResourcePath(resource);
  op->SetSavePath(save);
  return op;
}

TEST(TcpFilePushFailures, AnAdmittedPushWhoseFileCannotBeOpenedFailsAndTheServiceGoesOn) {
  TempFolder folder;
  const fs::path serviceRoot = folder / "service";
  RpcServiceHost<FileService> host([&](CorvaneConfig& config) {
    fs::create_directories(serviceRoot);
    SetRootPath(config, serviceRoot.string());
  });
  FileClient alice(host, folder / "alice", "alice");
  WriteText(folder / "alice" / "a.bin", "some bytes");
  // A folder stands where the partial file must go, so the service cannot open it.
  fs::create_directories(CorvaneRpcFileStream::DataPath(serviceRoot / "blocked.bin"));

  const Result refused = alice.Client->PushFile(PushOf("a.bin", "blocked.bin"));
  EXPECT_NE(refused.ResultCode(), ResultCode::Success);
  EXPECT_FALSE(fs::is_regular_file(serviceRoot / "blocked.bin"));

  const Result next = alice.Client->PushFile(PushOf("a.bin", "fine.bin"));
  ASSERT_EQ(next.ResultCode(), ResultCode::Success) << next.Message().value_or("");
  EXPECT_EQ(ReadText(serviceRoot / "fine.bin"), "some bytes");
}

}  // namespace
}  // namespace Corvane::Testing
