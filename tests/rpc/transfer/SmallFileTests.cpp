#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/rpc/transfer/FileResourceController.h>
#include <corvane/rpc/transfer/PeerPath.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>

#include "../ActorPair.h"
#include "TransferTesting.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using U = CorvaneRpcUtility;

std::string Refused(const std::string& reason) {
  return "远程终端拒绝该操作，反馈信息：" + reason + "。";
}

/// What the service end's "OnFileTransfered" was told.
struct Ended {
  TransferType Type;
  Result Outcome;
  std::optional<std::string> Path;
};

/// What the service end's handlers share with the test. The handlers hold it, since the last
/// "OnFileTransfered" may still run on the pool when the test ends.
class ServiceSide {
 public:
  using Decision = std::function<void(FileOperationEventArgs&)>;

  void SetDecide(Decision decide) {
    std::lock_guard lock(m_mutex);
    m_decide = std::move(decide);
  }
  void Decide(FileOperationEventArgs& e) {
    Decision decide;
    {
      std::lock_guard lock(m_mutex);
      decide = m_decide;
    }
    decide(e);
  }
  void Record(const FileTransferStatusEventArgs& e) {
    std::lock_guard lock(m_mutex);
    m_ended.push_back(
        {e.TransferType(), e.Result(), IsPull(e.TransferType()) ? e.ResourcePath() : e.SavePath()});
    m_changed.notify_all();
  }
  /// The next "OnFileTransfered".
  Ended Next() {
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, 5s, [this] { return m_taken < m_ended.size(); })) {
      ADD_FAILURE() << "no OnFileTransfered";
      return {TransferType::Push, Result(), std::nullopt};
    }
    return m_ended[m_taken++];
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Decision m_decide = [](FileOperationEventArgs& e) { e.IsPermitOperation = true; };
  std::vector<Ended> m_ended;
  size_t m_taken = 0;
};

/// A connection whose service end keeps its files in Root and lets the test rule on every
/// request.
class SmallFileTest : public ::testing::Test {
 protected:
  SmallFileTest() {
    fs::create_directories(Root);
    for (ActorEnd* end : {&Pair.Service, &Pair.Client})
      end->Actor->SetFileController(std::make_shared<FileResourceController>());
    Pair.Service.Actor->SetRootPath(Root.string());
    ActorPair::Update(Pair.Service, [side = Side](RpcActorCallbacks& callbacks) {
      callbacks.OnFileTransfering = [side](RpcActor&, FileOperationEventArgs& e) { side->Decide(e); };
      callbacks.OnFileTransfered = [side](RpcActor&, FileTransferStatusEventArgs& e) { side->Record(e); };
    });
    Pair.Handshake();
  }

  Ended NextEnded() { return Side->Next(); }
  void Decide(ServiceSide::Decision decide) { Side->SetDecide(std::move(decide)); }
  RpcActor& Client() { return *Pair.Client.Actor; }

  TempFolder Folder;
  fs::path Root = Folder / "root";
  std::shared_ptr<ServiceSide> Side = std::make_shared<ServiceSide>();
  ActorPair Pair;
};

TEST_F(SmallFileTest, APullBringsTheWholeFileAndAPushReplacesTheOldFileWhole) {
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteText(Root / "clip.bin", content);
  std::optional<Metadata> seen;
  Decide([&](FileOperationEventArgs& e) {
    seen = e.Metadata();
    e.IsPermitOperation = true;
  });

  PullSmallFileResult pulled = Client().PullSmallFile("clip.bin", Metadata().Add("k", "v"));
  ASSERT_EQ(pulled.ResultCode(), ResultCode::Success) << pulled.Message().value_or("");
  EXPECT_EQ(pulled.Value(), Bytes(content));
  EXPECT_EQ(seen->Get("k"), "v");
  Ended pull = NextEnded();
  EXPECT_EQ(pull.Type, TransferType::SmallPull);
  EXPECT_EQ(pull.Outcome.ResultCode(), ResultCode::Success);
  EXPECT_EQ(pull.Path, (Root / "clip.bin").string());

  fs::create_directories(Root / "in");
  WriteText(Root / "in" / "note.txt", "an older and much longer note");
  WriteText(Folder / "note.txt", "new note");
  Result pushed = Client().PushSmallFileAsync("in/note.txt", Folder / "note.txt").Get();
  EXPECT_EQ(pushed.ResultCode(), ResultCode::Success) << pushed.Message().value_or("");
  EXPECT_EQ(ReadText(Root / "in" / "note.txt"), "new note");
  Ended push = NextEnded();
  EXPECT_EQ(push.Type, TransferType::SmallPush);
  EXPECT_EQ(push.Path, (Root / "in" / "note.txt").string());
}

TEST_F(SmallFileTest, ARefusalOrAPeerPathOutsideTheRootTouchesNoFile) {
  WriteText(Folder / "secret.txt", "secret");
  WriteText(Folder / "local.txt", "payload");
  fs::create_symlink(Folder / "secret.txt", Root / "link-out");
  const std::string outside = (Folder / "secret.txt").string();
  const std::string escapes[] = {"../secret.txt", outside, "link-out",
                                 std::string("x\0/../../secret.txt", 19)};
  for (const std::string& path : escapes) {
    Result pushed = Client().PushSmallFile(path, Folder / "local.txt");
    EXPECT_EQ(pushed.ResultCode(), ResultCode::Error) << path;
    EXPECT_EQ(pushed.Message(), Refused(kPathOutsideRootText)) << path;
    EXPECT_EQ(NextEnded().Outcome.ResultCode(), ResultCode::Error);
    PullSmallFileResult pulled = Client().PullSmallFile(path);
    EXPECT_EQ(pulled.Message(), Refused(kPathOutsideRootText)) << path;
    EXPECT_FALSE(pulled.Value().has_value());
    NextEnded();
  }
  EXPECT_EQ(ReadText(Folder / "secret.txt"), "secret");

  Decide([](FileOperationEventArgs& e) { e.Message = "不收"; });
  EXPECT_EQ(Client().PushSmallFile("fresh.txt", Folder / "local.txt").Message(), Refused("不收"));
  EXPECT_EQ(Client().PullSmallFile("link-out").Message(), Refused("不收"));
  EXPECT_FALSE(fs::exists(Root / "fresh.txt"));
  Decide([](FileOperationEventArgs&) { throw std::runtime_error("handler broke"); });
  Result broken = Client().PushSmallFile("fresh.txt", Folder / "local.txt");
  EXPECT_EQ(broken.ResultCode(), ResultCode::Exception);
  EXPECT_EQ(broken.Message(), "handler broke");
  EXPECT_EQ(Client().PullSmallFile("link-out").Message(), Refused("handler broke"));
  EXPECT_FALSE(fs::exists(Root / "fresh.txt"));

  // A path the local handler chose is its own affair.
  Decide([chosen = (Folder / "chosen.txt").string()](FileOperationEventArgs& e) {
    e.SetSavePath(chosen);
    e.IsPermitOperation = true;
  });
  EXPECT_EQ(Client().PushSmallFile("../anything", Folder / "local.txt").ResultCode(), ResultCode::Success);
  EXPECT_EQ(ReadText(Folder / "chosen.txt"), "payload");
}

TEST_F(SmallFileTest, TheSideThatReadsTheFileChecksItsSizeAndAFileTooLongOrEmptySendsNothing) {
  Client().SetMaxSmallFileLength(1000);
  Pair.Service.Actor->SetMaxSmallFileLength(1000);
  WriteText(Folder / "exact.bin", std::string(1000, 'e'));
  WriteText(Folder / "long.bin", std::string(1001, 'l'));
  WriteText(Folder / "empty.bin", "");
  for (const char* name : {"exact.bin", "long.bin", "empty.bin"}) fs::copy_file(Folder / name, Root / name);

  EXPECT_EQ(Client().PushSmallFile("copy.bin", Folder / "exact.bin").ResultCode(), ResultCode::Success);
  EXPECT_EQ(ReadText(Root / "copy.bin"), std::string(1000, 'e'));
  const int sent = Pair.ToService().Pushed();
  struct Case {
    fs::path Local;
    std::string Text;
  };
  const Case local[] = {{Folder / "long.bin", "文件长度太长。"},
                        {Folder / "empty.bin", "读取文件长度错误。"},
                        {Folder / "missing.bin", "文件‘" + (Folder / "missing.bin").string() + "’不存在。"},
                        {Folder.Path(), "文件‘" + Folder.Path().string() + "’不存在。"}};
  for (const Case& c : local) {
    Result pushed = Client().PushSmallFile("x.bin", c.Local);
    EXPECT_EQ(pushed.ResultCode(), ResultCode::Error) << c.Local;
    EXPECT_EQ(pushed.Message(), c.Text) << c.Local;
  }
  EXPECT_EQ(Pair.ToService().Pushed(), sent) << "nothing went on the wire";

  EXPECT_EQ(Client().PullSmallFile("exact.bin").Value(), Bytes(std::string(1000, 'e')));
  const std::pair<std::string, std::string> remote[] = {
      {"long.bin", Refused("")},
      {"empty.bin", Refused("")},
      {"missing.bin", "文件‘" + (Root / "missing.bin").string() + "’不存在。"}};
  for (const auto& [name, text] : remote) {
    PullSmallFileResult pulled = Client().PullSmallFile(name);
    EXPECT_EQ(pulled.ResultCode(), ResultCode::Error) << name;
    EXPECT_EQ(pulled.Message(), text) << name;
  }
}

TEST_F(SmallFileTest, ASilentPeerCostsTheTimeoutAndACancelOrACloseEndsTheWaitAtOnce) {
  WriteText(Folder / "local.txt", "payload");
  std::stop_source stopped;
  stopped.request_stop();
  const int sent = Pair.ToService().Pushed();
  EXPECT_EQ(Client().PullSmallFile("a", std::nullopt, 5s, stopped.get_token()).ResultCode(),
            ResultCode::Canceled);
  EXPECT_EQ(
      Client().PushSmallFile("a", Folder / "local.txt", std::nullopt, 5s, stopped.get_token()).ResultCode(),
      ResultCode::Canceled);
  EXPECT_EQ(Pair.ToService().Pushed(), sent) << "a stopped token sends nothing";

  Pair.ToService().Drop();
  auto started = std::chrono::steady_clock::now();
  PullSmallFileResult late = Client().PullSmallFile("a", std::nullopt, 100ms);
  EXPECT_EQ(late.ResultCode(), ResultCode::Overtime);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_EQ(Client().PushSmallFile("a", Folder / "local.txt", std::nullopt, 100ms).ResultCode(),
            ResultCode::Overtime);

  std::stop_source cancel;
  auto cancelled = Client().PullSmallFileAsync("a", std::nullopt, 10s, cancel.get_token());
  auto pushCancelled =
      Client().PushSmallFileAsync("a", Folder / "local.txt", std::nullopt, 10s, cancel.get_token());
  cancel.request_stop();
  EXPECT_EQ(cancelled.Get().ResultCode(), ResultCode::Canceled);
  EXPECT_EQ(pushCancelled.Get().ResultCode(), ResultCode::Canceled);

  const int waiting = Pair.ToService().Pushed();
  auto pull = Client().PullSmallFileAsync("a", std::nullopt, 10s);
  auto push = Client().PushSmallFileAsync("a", Folder / "local.txt", std::nullopt, 10s);
  ASSERT_TRUE(WaitUntil([&] { return Pair.ToService().Pushed() == waiting + 2; }));
  started = std::chrono::steady_clock::now();
  Pair.Disconnect();
  PullSmallFileResult closed = pull.Get();
  EXPECT_EQ(closed.ResultCode(), ResultCode::Error);
  EXPECT_EQ(closed.Message(), "未知错误");
  EXPECT_EQ(push.Get().ResultCode(), ResultCode::Fail);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(SmallFileTest, APushWithoutDataIsAnsweredWithAFailureAndKeepsTheFile) {
  WriteText(Root / "kept.txt", "kept");
  WaitSmallFilePackage request;
  request.SetSign(4242);
  request.SetPath("kept.txt");
  Pair.Service.Actor->InputReceivedData(
      MessageBody(U::P_518_PushSmallFile_Request, RecordBytes(request)).ToArray());
  std::optional<WaitSmallFilePackage> reply;
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& frame : Pair.ToClient().Carried()) {
      MessageBody body = MessageBody::Parse(frame);
      if (body.Protocol() != U::P_1518_PushSmallFile_Response) continue;
      reply = ReadRecord<WaitSmallFilePackage>(body.Payload());
      if (reply->Sign() == 4242) return true;
    }
    return false;
  }));
  EXPECT_EQ(reply->Status(), ToValue(CorvaneStatus::Exception));
  EXPECT_EQ(reply->Message(), "参数‘Data’为空。");
  EXPECT_EQ(ReadText(Root / "kept.txt"), "kept");
  EXPECT_EQ(NextEnded().Outcome.ResultCode(), ResultCode::Exception);
}

}  // namespace
}  // namespace Corvane::Testing
