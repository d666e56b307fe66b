#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <corvane/rpc/CorvaneRpcExtensions.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/transfer/CorvaneRpcFileStream.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/rpc/transfer/FileResourceController.h>
#include <corvane/rpc/transfer/TransferSupport.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>
#include <corvane/sockets/ClientNotFindException.h>

#include "TcpFileTesting.h"

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
using U = CorvaneRpcUtility;

// Chunks of 1 KiB: slow enough over loopback that a test can act in the middle of a transfer.
constexpr int32_t kSlowMaxSpeed = 10 * 1024;
constexpr size_t kSlowFileSize = 16 * 1024 * 1024;

void WriteRandom(const fs::path& path, size_t size, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  WriteText(path, bytes);
}

std::shared_ptr<FileOperator> Operator(const fs::path& resource, const std::string& save,
                                       TransferFlags flags = TransferFlags::None) {
  auto op = std::make_shared<FileOperator>();
  op->SetResourcePath(resource.string());
  op->SetSavePath(save);
  op->SetFlags(flags);
  return op;
}

/// A transfer slow enough to be cut in the middle, with a token to cancel it.
std::shared_ptr<FileOperator> SlowOperator(const fs::path& resource, const std::string& save,
                                           std::stop_source& stop,
                                           TransferFlags flags = TransferFlags::None) {
  auto op = Operator(resource, save, flags);
  op->SetMaxSpeed(kSlowMaxSpeed);
  op->SetToken(stop.get_token());
  return op;
}

bool Started(const FileOperator& op) {
  return op.CompletedLength() > 64 * 1024;
}

class TcpFileTransferTest : public ::testing::Test {
 protected:
  fs::path ServiceRoot() const { return Folder / "service"; }

  TempFolder Folder;
  RpcServiceHost<FileService> Host{[this](CorvaneConfig& config) {
    fs::create_directories(Folder / "service");
    SetRootPath(config, (Folder / "service").string());
  }};
};

TEST_F(TcpFileTransferTest, FilesArriveByteForByteDirectlyByIdAndRelayed) {
  FileClient alice(Host, Folder / "alice", "alice");
  FileClient bob(Host, Folder / "bob", "bob");
  // Several chunks and a short last one; an empty file; a file that goes a byte at a time.
  WriteRandom(Folder / "alice" / "big.bin", 3 * 524288 + 3);
  WriteText(Folder / "alice" / "empty.bin", "");
  WriteText(Folder / "alice" / "tiny.bin", "twelve bytes");
  WriteRandom(ServiceRoot() / "served.bin", 700000, 11);
  fs::create_directories(ServiceRoot() / "up");

  // Relative paths start from the root of the end that opens the file.
  struct Case {
    std::string Name;
    std::function<Result(std::shared_ptr<FileOperator>)> Run;
    std::string Source;
    std::string Save;
    fs::path Arrived;
  };
  auto& a = *alice.Client;
  const std::vector<Case> cases = {
      {"push", [&](auto op) { return a.PushFile(op); }, "big.bin", "up/big.bin",
       ServiceRoot() / "up/big.bin"},
      {"push empty", [&](auto op) { return a.PushFileAsync(op).Get(); }, "empty.bin", "empty.bin",
       ServiceRoot() / "empty.bin"},
      {"pull", [&](auto op) { return a.PullFile(op); }, "served.bin", "pulled.bin",
       Folder / "alice/pulled.bin"},
      {"pull empty", [&](auto op) { return a.PullFileAsync(op).Get(); }, "empty.bin", "pulled-empty.bin",
       Folder / "alice/pulled-empty.bin"},
      {"service push by id", [&](auto op) { return Host.Service->PushFile("bob", op); }, "served.bin",
       "from-service.bin", Folder / "bob/from-service.bin"},
      {"service pull by id", [&](auto op) { return Host.Service->PullFileAsync("alice", op).Get(); },
       "big.bin", "from-alice.bin", ServiceRoot() / "from-alice.bin"},
      {"relayed push", [&](auto op) { return a.PushFile("bob", op); }, "big.bin", "relayed.bin",
       Folder / "bob/relayed.bin"},
      {"relayed pull", [&](auto op) { return a.PullFile("bob", op); }, "relayed.bin", "back.bin",
       Folder / "alice/back.bin"},
      {"blank target is the peer", [&](auto op) { return a.PushFile(" ", op); }, "tiny.bin", "tiny.bin",
       ServiceRoot() / "tiny.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto op = Operator(c.Source, c.Save);
    Result result = c.Run(op);
    ASSERT_EQ(result.ResultCode(), ResultCode::Success) << result.Message().value_or("");
    EXPECT_EQ(op->Result().ResultCode(), ResultCode::Success) << "the operator holds the outcome";
    EXPECT_EQ(op->CompletedLength(), op->Length());
    EXPECT_FLOAT_EQ(op->Progress(), op->Length() > 0 ? 1.0f : 0.0f);
    EXPECT_TRUE(fs::exists(c.Arrived));
    EXPECT_FALSE(fs::exists(CorvaneRpcFileStream::DataPath(c.Arrived))) << "the received file was moved";
  }
  EXPECT_EQ(ReadText(ServiceRoot() / "up/big.bin"), ReadText(Folder / "alice/big.bin"));
  EXPECT_TRUE(fs::exists(ServiceRoot() / "empty.bin"));
  EXPECT_EQ(fs::file_size(ServiceRoot() / "empty.bin"), 0u);
  EXPECT_EQ(ReadText(Folder / "alice/pulled.bin"), ReadText(ServiceRoot() / "served.bin"));
  EXPECT_EQ(fs::file_size(Folder / "alice/pulled-empty.bin"), 0u);
  EXPECT_EQ(ReadText(Folder / "bob/from-service.bin"), ReadText(ServiceRoot() / "served.bin"));
  EXPECT_EQ(ReadText(ServiceRoot() / "from-alice.bin"), ReadText(Folder / "alice/big.bin"));
  EXPECT_EQ(ReadText(Folder / "bob/relayed.bin"), ReadText(Folder / "alice/big.bin"));
  EXPECT_EQ(ReadText(Folder / "alice/back.bin"), ReadText(Folder / "alice/big.bin"));
  EXPECT_EQ(ReadText(ServiceRoot() / "tiny.bin"), "twelve bytes");
  EXPECT_EQ(Host.Service->RouteTypes(),
            (std::vector<std::string>{"pushfile", "createchannel", "pullfile", "createchannel"}))
      << "a relayed push asks for the push right, not the pull right";
  // Every end that served a transfer heard of its success.
  EXPECT_TRUE(WaitUntil([&] { return Host.Service->Log->Succeeded() == 5; }));
  EXPECT_TRUE(WaitUntil([&] { return bob.Served() == 3 && alice.Served() == 1; }));

  // A limit below ten bytes a second still moves the file, a byte per chunk.
  auto slowest = Operator("tiny.bin", "tiny-slow.bin");
  slowest->SetMaxSpeed(5);
  EXPECT_EQ(a.PushFile(slowest).ResultCode(), ResultCode::Success);
  EXPECT_EQ(ReadText(ServiceRoot() / "tiny-slow.bin"), "twelve bytes");
}

TEST_F(TcpFileTransferTest, MissingClientsAndRefusedRoutesEndAtOnceNotInWaits) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteText(Folder / "alice" / "a.txt", "alice's file");
  const std::string missing = "没有找到ID为carol的客户端。";
  // The service's own forms fail at the call, the Async ones before any task exists; nothing
  // starts, so the operator keeps no end.
  using ServiceForm = std::function<void(const std::string& id, std::shared_ptr<FileOperator> op)>;
  const std::vector<ServiceForm> serviceForms = {
      [&](const auto& id, auto op) { (void)Host.Service->PushFile(id, op); },
      [&](const auto& id, auto op) { (void)Host.Service->PushFileAsync(id, op); },
      [&](const auto& id, auto op) { (void)Host.Service->PullFile(id, op); },
      [&](const auto& id, auto op) { (void)Host.Service->PullFileAsync(id, op); },
  };
  for (const std::string id : {"carol", ""}) {
    for (const auto& form : serviceForms) {
      auto op = Operator("x", "x");
      try {
        form(id, op);
        ADD_FAILURE() << "no exception for the missing client '" << id << "'";
      } catch (const ClientNotFindException& e) {
        EXPECT_EQ(e.what(), "没有找到ID为" + id + "的客户端。");
      }
      EXPECT_FALSE(op->IsEnd());
    }
  }
  // A service-end actor's forms end in a result, which a caller that polls the operator sees too.
  const std::vector<std::function<Result(std::shared_ptr<FileOperator>)>> actorForms = {
      [&](auto op) { return Host.Service->FindRpcActor("alice")->PushFile("carol", op); },
      [&](auto op) { return Host.Service->FindRpcActor("alice")->PullFile("carol", op); },
  };
  for (const auto& form : actorForms) {
    auto op = Operator("x", "x");
    EXPECT_EQ(form(op).Message(), missing);
    EXPECT_EQ(op->Result().ResultCode(), ResultCode::Error);
    EXPECT_EQ(op->Result().Message(), missing);
  }
  EXPECT_EQ(alice.Client->PushFile("carol", Operator(Folder / "alice" / "a.txt", "a.txt")).Message(),
            missing);
  EXPECT_EQ(alice.Client->PullFile("carol", Operator("a.txt", "a.txt")).ResultCode(), ResultCode::Fail);

  FileClient bob(Host, Folder / "bob", "bob");
  Host.Service->Relays = false;
  auto start = std::chrono::steady_clock::now();
  Result refused = alice.Client->PushFile("bob", Operator(Folder / "alice" / "a.txt", "a.txt"));
  EXPECT_EQ(refused.ResultCode(), ResultCode::Error);
  EXPECT_EQ(refused.Message(), "不允许路由该包，信息：不转发。");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the refusal is an answer, not a time-out";
  EXPECT_FALSE(fs::exists(Folder / "bob" / "a.txt"));
  EXPECT_EQ(alice.Client->PullFile("bob", Operator("a.txt", "b.txt")).Message(),
            "不允许路由该包，信息：不转发。");
}

TEST_F(TcpFileTransferTest, RefusalsAndPathsOutsideTheRootTouchNoFile) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteText(Folder / "alice" / "a.txt", "alice's file");
  WriteText(Folder / "secret.txt", "outside every root");
  fs::create_directory_symlink(Folder.Path(), ServiceRoot() / "link");
  const std::string outside = "远程终端拒绝该操作，反馈信息：路径不在根目录之内。";

  struct Case {
    std::string Name;
    std::string Path;
  };
  const std::vector<Case> escapes = {
      {"climb", "../escaped.txt"},
      {"absolute", (Folder / "escaped.txt").string()},
      {"link", "link/escaped.txt"},
      {"nul", std::string("escaped.txt\0.txt", 16)},
  };
  for (const Case& c : escapes) {
    SCOPED_TRACE(c.Name);
    Result pushed = alice.Client->PushFile(Operator(Folder / "alice" / "a.txt", c.Path));
    EXPECT_EQ(pushed.ResultCode(), ResultCode::Error);
    EXPECT_EQ(pushed.Message(), outside);
    EXPECT_FALSE(fs::exists(Folder / "escaped.txt"));
    std::string asked = c.Name == "absolute"
                            ? (Folder / "secret.txt").string()
                            : std::string(c.Path).replace(c.Path.find("escaped"), 7, "secret");
    if (c.Name == "nul") asked = std::string("secret.txt\0.txt", 15);
    Result pulled = alice.Client->PullFile(Operator(asked, "stolen.txt"));
    EXPECT_EQ(pulled.ResultCode(), ResultCode::Fail);
    EXPECT_EQ(pulled.Message(), outside);
    EXPECT_FALSE(fs::exists(Folder / "alice" / "stolen.txt"));
  }

  Result noFolder = alice.Client->PushFile(Operator(Folder / "alice" / "a.txt", "nowhere/a.txt"));
  EXPECT_EQ(noFolder.Message(), "目录‘" + (ServiceRoot() / "nowhere").string() + "’不存在。");
  EXPECT_EQ(alice.Client->PullFile(Operator("nothere.txt", "x.txt")).Message(), "文件‘nothere.txt’不存在。");
  EXPECT_EQ(alice.Client->PushFile(Operator("nothere.txt", "x.txt")).Message(),
            "文件‘" + (Folder / "alice" / "nothere.txt").string() + "’不存在。");
  EXPECT_EQ(alice.Client->PushFile(nullptr).Message(), "参数‘fileOperator’为空。");

  FileClient bob(Host, Folder / "bob", "bob");
  bob.Plugin->SetFileTransfering([](TcpCorvaneRpcClient&, FileOperationEventArgs& e) { e.Message = "不要"; });
  Result declined = alice.Client->PushFile("bob", Operator(Folder / "alice" / "a.txt", "a.txt"));
  EXPECT_EQ(declined.ResultCode(), ResultCode::Error);
  EXPECT_EQ(declined.Message(), "远程终端拒绝该操作，反馈信息：不要。");
  EXPECT_EQ(bob.Log->Count(), 1u) << "the receiver's handler heard the end before the answer left";
  EXPECT_EQ(bob.Log->Last().ResultCode(), ResultCode::Fail);
  bob.Plugin->SetFileTransfering(
      [](TcpCorvaneRpcClient&, FileOperationEventArgs& e) { e.IsPermitOperation = true; });
  Result noFolderThere = alice.Client->PushFile("bob", Operator(Folder / "alice" / "a.txt", "none/a.txt"));
  EXPECT_EQ(noFolderThere.Message(), "目录‘" + (Folder / "bob" / "none").string() + "’不存在。");
  EXPECT_EQ(bob.Log->Count(), 2u);
}

TEST_F(TcpFileTransferTest, ACancelEndsBothEndsAsCanceledAndKeepsTheOldFile) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteRandom(Folder / "alice" / "big.bin", kSlowFileSize);
  WriteText(ServiceRoot() / "big.bin", "the old file");

  std::stop_source stop;
  auto push = SlowOperator(Folder / "alice" / "big.bin", "big.bin", stop);
  Task<Result> pushing = alice.Client->PushFileAsync(push);
  ASSERT_TRUE(WaitUntil([&] { return Started(*push); }));
  stop.request_stop();
  EXPECT_EQ(pushing.Get().ResultCode(), ResultCode::Canceled);
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 1; }));
  EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Canceled);
  EXPECT_EQ(ReadText(ServiceRoot() / "big.bin"), "the old file");

  // The owner of a pulled file hears the puller's cancel too.
  WriteRandom(ServiceRoot() / "served.bin", kSlowFileSize);
  WriteText(Folder / "alice" / "pulled.bin", "the old file");
  std::stop_source pullStop;
  auto pull = SlowOperator("served.bin", "pulled.bin", pullStop);
  // The owner sends, so the chunks are its own operator's.
  Host.Service->SendMaxSpeed = kSlowMaxSpeed;
  Task<Result> pulling = alice.Client->PullFileAsync(pull);
  ASSERT_TRUE(WaitUntil([&] { return Started(*pull); }));
  pullStop.request_stop();
  EXPECT_EQ(pulling.Get().ResultCode(), ResultCode::Canceled);
  EXPECT_EQ(ReadText(Folder / "alice" / "pulled.bin"), "the old file");
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 2; }));
  EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Canceled);
}

TEST_F(TcpFileTransferTest, ADisconnectMidTransferEndsBothEndsPromptlyWithoutSuccess) {
  auto alice = std::make_unique<FileClient>(Host, Folder / "alice", "alice");
  WriteRandom(Folder / "alice" / "big.bin", kSlowFileSize);
  WriteText(ServiceRoot() / "big.bin", "the old file");

  std::stop_source stop;
  auto push = SlowOperator(Folder / "alice" / "big.bin", "big.bin", stop);
  Task<Result> pushing = alice->Client->PushFileAsync(push);
  ASSERT_TRUE(WaitUntil([&] { return Started(*push); }));
  auto start = std::chrono::steady_clock::now();
  alice->Client->Close("测试断开");
  Result result = pushing.Get();
  EXPECT_NE(result.ResultCode(), ResultCode::Success);
  EXPECT_NE(result.ResultCode(), ResultCode::Default);
  ASSERT_EQ(Host.Service->Operators().size(), 1u);
  std::shared_ptr<FileOperator> received = Host.Service->Operators().front();
  ASSERT_TRUE(WaitUntil([&] { return received->IsEnd(); }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(received->Result().ResultCode(), ResultCode::Error);
  // The service hears the end, although the pusher's connection is gone by then.
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 1; }, 5s));
  EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Error);
  EXPECT_EQ(ReadText(ServiceRoot() / "big.bin"), "the old file");
}

TEST_F(TcpFileTransferTest, AFileThatCannotBeStoredFailsTheTransferAndKeepsWhatWasThere) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteRandom(Folder / "alice" / "a.bin", 100000);
  WriteRandom(ServiceRoot() / "b.bin", 100000);
  // A folder with content stands where each file is to go, so the final rename fails.
  fs::create_directories(ServiceRoot() / "taken" / "inside");
  fs::create_directories(Folder / "alice" / "taken" / "inside");

  Result pushed = alice.Client->PushFile(Operator(Folder / "alice" / "a.bin", "taken"));
  EXPECT_EQ(pushed.ResultCode(), ResultCode::Error);
  EXPECT_FALSE(pushed.Message().value_or("").empty());
  EXPECT_TRUE(fs::is_directory(ServiceRoot() / "taken" / "inside"));
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 1; }));
  EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Error);
  EXPECT_EQ(Host.Service->Log->Last().Message(), pushed.Message())
      << "the pusher hears the receiver's reason";

  Result pulled = alice.Client->PullFile(Operator("b.bin", "taken"));
  EXPECT_EQ(pulled.ResultCode(), ResultCode::Error);
  EXPECT_TRUE(fs::is_directory(Folder / "alice" / "taken" / "inside"));
}

/// Waits for one message of a protocol number on a client's receive path, and keeps its payload.
class Catch {
 public:
  explicit Catch(int16_t protocol) : m_protocol(protocol) {}
  void See(int16_t protocol, std::span<const uint8_t> payload) {
    if (protocol != m_protocol) return;
    std::lock_guard lock(m_mutex);
    m_payload.emplace(payload.begin(), payload.end());
    m_seen.notify_all();
  }
  template <class TRecord>
  std::optional<TRecord> Wait(std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(m_mutex);
    if (!m_seen.wait_for(lock, timeout, [&] { return m_payload.has_value(); })) return std::nullopt;
    return ReadRecord<TRecord>(*m_payload);
  }

 private:
  const int16_t m_protocol;
  std::mutex m_mutex;
  std::condition_variable m_seen;
  std::optional<std::vector<uint8_t>> m_payload;
};

template <class TRecord>
void SendAs(TcpCorvaneRpcClient& client, int16_t protocol, const TRecord& record) {
  ByteBlock block;
  WriteRecord(block, record);
  client.Send(protocol, block.Span());
}

TEST_F(TcpFileTransferTest, AThirdClientCanNeitherTakeAGrantNorForgeAVerdict) {
  FileClient alice(Host, Folder / "alice", "alice");
  FileClient bob(Host, Folder / "bob", "bob");
  FileClient mallory(Host, Folder / "mallory", "mallory");
  WriteRandom(Folder / "bob" / "b.bin", 2 * 524288);
  auto malloryAnswer = std::make_shared<Catch>(U::P_1501_BeginPullFile_Response);
  mallory.Tap([malloryAnswer](int16_t protocol, auto payload) { malloryAnswer->See(protocol, payload); });

  // As soon as bob grants alice's pull, mallory asks to begin it in her place; alice's receive
  // path waits until bob has answered mallory.
  std::optional<uint8_t> malloryStatus;
  alice.Tap([&](int16_t protocol, std::span<const uint8_t> payload) {
    if (protocol != U::P_1500_PullFile_Response) return;
    WaitTransferPackage begin;
    begin.SetRoute(true);
    begin.SetSourceId(std::string("mallory"));
    begin.SetTargetId(std::string("bob"));
    begin.SetEventHashCode(ReadRecord<WaitFileInfoPackage>(payload).EventHashCode());
    SendAs(*mallory.Client, U::P_501_BeginPullFile_Request, begin);
    if (auto answer = malloryAnswer->Wait<WaitTransferPackage>()) malloryStatus = answer->Status();
  });
  Result pulled = alice.Client->PullFile("bob", Operator("b.bin", "b.bin"));
  ASSERT_EQ(pulled.ResultCode(), ResultCode::Success) << pulled.Message().value_or("");
  EXPECT_EQ(ReadText(Folder / "alice" / "b.bin"), ReadText(Folder / "bob" / "b.bin"));
  EXPECT_EQ(malloryStatus, ToValue(CorvaneStatus::GetEventArgsFail)) << "the grant is alice's alone";

  // Bob cannot store alice's push (a folder is in the way); mallory's forged success must not win.
  fs::create_directories(Folder / "bob" / "taken" / "inside");
  alice.Tap([&](int16_t protocol, std::span<const uint8_t> payload) {
    if (protocol != U::P_1502_PushFile_Response) return;
    WaitPushFileAckPackage verdict;
    verdict.SetRoute(true);
    verdict.SetSourceId(std::string("mallory"));
    verdict.SetTargetId(std::string("alice"));
    verdict.SetSign(ReadRecord<WaitTransferPackage>(payload).EventHashCode());
    verdict.SetStatus(ToValue(CorvaneStatus::Success));
    SendAs(*mallory.Client, U::P_509_PushFileAck_Request, verdict);
    // Nor in bob's name: the service relays nothing whose sender is not its connection.
    verdict.SetSourceId(std::string("bob"));
    SendAs(*mallory.Client, U::P_509_PushFileAck_Request, verdict);
  });
  Result pushed = alice.Client->PushFile("bob", Operator(Folder / "alice" / "b.bin", "taken"));
  EXPECT_EQ(pushed.ResultCode(), ResultCode::Error);
}

/// A controller that describes every file as `Claimed` bytes long, whatever it holds.
class ShortDescriptions : public FileResourceController {
 public:
  explicit ShortDescriptions(int64_t claimed) : m_claimed(claimed) {}
  void GetFileInfo(const std::filesystem::path& path, bool md5, RemoteFileInfo& fileInfo) const override {
    FileResourceController::GetFileInfo(path, md5, fileInfo);
    fileInfo.Length = m_claimed;
  }

 private:
  const int64_t m_claimed;
};

TEST_F(TcpFileTransferTest, AReceiverStopsAsSoonAsDataWouldPassTheApprovedLength) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteRandom(ServiceRoot() / "long.bin", 3 * 524288 + 100);
  WriteText(Folder / "alice" / "long.bin", "the old file");
  const int64_t announced = 524288 + 10;
  Host.Service->FindRpcActor("alice")->SetFileController(std::make_shared<ShortDescriptions>(announced));

  Result pushed = Host.Service->PushFile("alice", Operator("long.bin", "long.bin"));
  const std::string tooLong = "已完成传输，但是文件长度不对。";
  // Canceled when the receiver's stop reached the pusher mid-file, Error when the pusher had
  // handed every chunk to the channel and heard of it in the verdict.
  EXPECT_TRUE(pushed.ResultCode() == ResultCode::Canceled || pushed.ResultCode() == ResultCode::Error)
      << static_cast<int>(pushed.ResultCode());
  EXPECT_EQ(pushed.Message(), tooLong) << "the pusher hears the receiver's reason";
  ASSERT_TRUE(WaitUntil([&] { return alice.Log->Count() == 1; }));
  EXPECT_EQ(alice.Log->Last().ResultCode(), ResultCode::Error);
  EXPECT_EQ(alice.Log->Last().Message(), tooLong);
  EXPECT_EQ(ReadText(Folder / "alice" / "long.bin"), "the old file");
  EXPECT_LE(
      static_cast<int64_t>(fs::file_size(CorvaneRpcFileStream::DataPath(Folder / "alice" / "long.bin"))),
      announced)
      << "nothing past the approved length was written";
}

/// Makes `client` answer every push request at once, ahead of its own engine, with what `Forge`
/// makes of the request (nothing while empty). The engine refuses the push afterwards with "太晚",
/// which a pusher that took the forged answer no longer hears.
class ForgedPushAnswers {
 public:
  using Forge = std::function<void(TcpCorvaneRpcClient& client, const WaitFileInfoPackage& request)>;

  explicit ForgedPushAnswers(FileClient& client) {
    client.Plugin->SetFileTransfering(
        [](TcpCorvaneRpcClient&, FileOperationEventArgs& e) { e.Message = "太晚"; });
    client.Tap([state = m_state, &client](int16_t protocol, std::span<const uint8_t> payload) {
      if (protocol != U::P_502_PushFile_Request) return;
      Forge forge;
      {
        std::lock_guard lock(state->Mutex);
        forge = state->Current;
      }
      if (forge) forge(*client.Client, ReadRecord<WaitFileInfoPackage>(payload));
    });
  }
  void Set(Forge forge) {
    std::lock_guard lock(m_state->Mutex);
    m_state->Current = std::move(forge);
  }

 private:
  // Shared with the tap, which the client keeps.
  struct State {
    std::mutex Mutex;
    Forge Current;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

TEST_F(TcpFileTransferTest, APusherRefusesAResumePositionOutsideItsFile) {
  FileClient alice(Host, Folder / "alice", "alice");
  const int64_t size = 700000;
  WriteRandom(ServiceRoot() / "p.bin", size);
  ForgedPushAnswers answers(alice);
  for (int64_t position : {int64_t{-1}, size + 1}) {
    SCOPED_TRACE(position);
    std::shared_ptr<Channel> channel = alice.Client->CreateChannel();
    answers.Set(
        [id = channel->ID(), position](TcpCorvaneRpcClient& client, const WaitFileInfoPackage& request) {
          WaitTransferPackage accepted;
          AddressBack(request, accepted);
          accepted.SetStatus(ToValue(CorvaneStatus::Success));
          accepted.SetChannelID(id);
          accepted.SetPosition(position);
          SendAs(client, U::P_1502_PushFile_Response, accepted);
        });
    auto op = Operator("p.bin", "p.bin");
    Result pushed = Host.Service->PushFile("alice", op);
    EXPECT_EQ(pushed.ResultCode(), ResultCode::Error);
    EXPECT_EQ(pushed.Message(), "续传位置超出文件长度。");
    EXPECT_EQ(op->CompletedLength(), 0) << "nothing was read";
    ASSERT_TRUE(WaitUntil([&] { return channel->Status() == ChannelStatus::Cancel; }))
        << "the channel's owner hears why";
    EXPECT_EQ(channel->LastOperationMes(), "续传位置超出文件长度。");
  }
}

TEST_F(TcpFileTransferTest, AFileOwnerRefusesABeginPositionOutsideTheGrantedFile) {
  FileClient alice(Host, Folder / "alice", "alice");
  const int64_t size = 700000;
  WriteRandom(ServiceRoot() / "s.bin", size);
  int64_t sign = 1;
  size_t ended = 0;
  for (int64_t position : {int64_t{-1}, size + 1}) {
    SCOPED_TRACE(position);
    auto granted = std::make_shared<Catch>(U::P_1500_PullFile_Response);
    alice.Tap([granted](int16_t protocol, auto payload) { granted->See(protocol, payload); });
    auto begun = std::make_shared<Catch>(U::P_1501_BeginPullFile_Response);
    alice.Tap([begun](int16_t protocol, auto payload) { begun->See(protocol, payload); });
    WaitFileInfoPackage request;
    request.SetSign(sign++);
    request.SetResourcePath(std::string("s.bin"));
    request.SetSavePath(std::string("s.bin"));
    SendAs(*alice.Client, U::P_500_PullFile_Request, request);
    std::optional<WaitFileInfoPackage> grant = granted->Wait<WaitFileInfoPackage>();
    ASSERT_TRUE(grant);
    ASSERT_EQ(grant->Status(), ToValue(CorvaneStatus::Success));

    std::shared_ptr<Channel> channel = alice.Client->CreateChannel();
    WaitTransferPackage begin;
    begin.SetSign(sign++);
    begin.SetEventHashCode(grant->EventHashCode());
    begin.SetChannelID(channel->ID());
    begin.SetPosition(position);
    SendAs(*alice.Client, U::P_501_BeginPullFile_Request, begin);
    std::optional<WaitTransferPackage> answer = begun->Wait<WaitTransferPackage>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status(), ToValue(CorvaneStatus::Exception));
    EXPECT_EQ(answer->Message(), "续传位置超出文件长度。");
    ++ended;
    ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == ended; }));
    EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Error);
    EXPECT_TRUE(WaitUntil([&] { return channel->Status() == ChannelStatus::Cancel; }))
        << "the puller's channel hears why";
    EXPECT_EQ(channel->LastOperationMes(), "续传位置超出文件长度。");
    EXPECT_FALSE(channel->MoveNext()) << "no data left the owner before its cancel";
  }
}

TEST_F(TcpFileTransferTest, APusherTakesARefusalWhoseFieldsAfterTheStatusCannotBeRead) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteText(ServiceRoot() / "r.txt", "refused");
  ForgedPushAnswers answers(alice);
  struct Case {
    CorvaneStatus Status;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {CorvaneStatus::RemoteRefuse, "远程终端拒绝该操作，反馈信息：伪造。"},
      {CorvaneStatus::RoutingNotAllowed, "不允许路由该包，信息：伪造。"},
      {CorvaneStatus::Exception, "发生异常，信息：伪造。"},
      // A success needs its channel and position: cut short, it is dropped, and the engine's own
      // refusal that follows is the answer.
      {CorvaneStatus::Success, "远程终端拒绝该操作，反馈信息：太晚。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Status));
    answers.Set([status = c.Status](TcpCorvaneRpcClient& client, const WaitFileInfoPackage& request) {
      // Only the wait fields: what a peer that answers with a bare record sends.
      WaitPushFileAckPackage bare;
      AddressBack(request, bare);
      bare.SetStatus(ToValue(status));
      bare.SetMessage(std::string("伪造"));
      SendAs(client, U::P_1502_PushFile_Response, bare);
    });
    auto op = Operator("r.txt", "r.txt");
    op->SetTimeout(30s);
    auto start = std::chrono::steady_clock::now();
    Result pushed = Host.Service->PushFile("alice", op);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "an answer, not a time-out";
    EXPECT_EQ(pushed.ResultCode(), ResultCode::Error);
    EXPECT_EQ(pushed.Message(), c.Expected);
  }
  EXPECT_FALSE(fs::exists(Folder / "alice" / "r.txt"));
}

TEST_F(TcpFileTransferTest, AGrantWhoseBeginNeverComesEndsAsOvertime) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteText(ServiceRoot() / "s.txt", "the service's file");
  Host.Service->FindRpcActor("alice")->SetPullGrantRetention(100ms);
  // Alice asks for the file by hand and never begins the pull.
  WaitFileInfoPackage request;
  request.SetSign(1);
  request.SetResourcePath(std::string("s.txt"));
  request.SetSavePath(std::string("s.txt"));
  SendAs(*alice.Client, U::P_500_PullFile_Request, request);
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 1; }));
  EXPECT_EQ(Host.Service->Log->Last().ResultCode(), ResultCode::Overtime);
  EXPECT_EQ(Host.Service->Log->Last().Message(), "操作超时");

  // A begin request for no grant is refused and reported once.
  auto answered = std::make_shared<Catch>(U::P_1501_BeginPullFile_Response);
  alice.Tap([answered](int16_t protocol, auto payload) { answered->See(protocol, payload); });
  WaitTransferPackage begin;
  begin.SetSign(2);
  begin.SetEventHashCode(12345);
  SendAs(*alice.Client, U::P_501_BeginPullFile_Request, begin);
  std::optional<WaitTransferPackage> answer = answered->Wait<WaitTransferPackage>();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status(), ToValue(CorvaneStatus::GetEventArgsFail));
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 2; }));
  EXPECT_EQ(Host.Service->Log->Last().Message(), "事件操作器异常。");
}

TEST_F(TcpFileTransferTest, AnInterruptedPushResumesFromWhereTheReceiverGot) {
  CorvaneRpcFileStream::SetSaveInterval(0ms);
  FileClient alice(Host, Folder / "alice", "alice");
  WriteRandom(Folder / "alice" / "big.bin", kSlowFileSize);
  std::stop_source stop;
  auto first = SlowOperator(Folder / "alice" / "big.bin", "big.bin", stop, TransferFlags::BreakpointResume);
  Task<Result> pushing = alice.Client->PushFileAsync(first);
  ASSERT_TRUE(WaitUntil([&] { return first->CompletedLength() > 1024 * 1024; }));
  stop.request_stop();
  EXPECT_EQ(pushing.Get().ResultCode(), ResultCode::Canceled);
  ASSERT_TRUE(WaitUntil([&] { return Host.Service->Log->Count() == 1; }));
  EXPECT_TRUE(fs::exists(CorvaneRpcFileStream::RecordPath(ServiceRoot() / "big.bin")));

  auto accepted = std::make_shared<Catch>(U::P_1502_PushFile_Response);
  alice.Tap([accepted](int16_t protocol, auto payload) { accepted->See(protocol, payload); });
  auto second = Operator(Folder / "alice" / "big.bin", "big.bin", TransferFlags::BreakpointResume);
  Result resumed = alice.Client->PushFile(second);
  ASSERT_EQ(resumed.ResultCode(), ResultCode::Success) << resumed.Message().value_or("");
  std::optional<WaitTransferPackage> reply = accepted->Wait<WaitTransferPackage>();
  ASSERT_TRUE(reply);
  EXPECT_GT(reply->Position(), 1024 * 1024 - 1024) << "the receiver resumed";
  EXPECT_EQ(ReadText(ServiceRoot() / "big.bin"), ReadText(Folder / "alice" / "big.bin"));
  EXPECT_FALSE(fs::exists(CorvaneRpcFileStream::RecordPath(ServiceRoot() / "big.bin")));
  CorvaneRpcFileStream::SetSaveInterval(CorvaneRpcFileStream::kDefaultSaveInterval);
}

TEST_F(TcpFileTransferTest, SeveralTransfersRunAtOnceOnOneConnection) {
  FileClient alice(Host, Folder / "alice", "alice");
  std::vector<Task<Result>> running;
  std::vector<std::shared_ptr<FileOperator>> operators;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "up" + std::to_string(i) + ".bin";
    WriteRandom(Folder / "alice" / name, 1500000 + i, i);
    operators.push_back(Operator(Folder / "alice" / name, name));
    running.push_back(alice.Client->PushFileAsync(operators.back()));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "down" + std::to_string(i) + ".bin";
    WriteRandom(ServiceRoot() / name, 1200000 + i, 40 + i);
    operators.push_back(Operator(name, name));
    running.push_back(alice.Client->PullFileAsync(operators.back()));
  }
  for (auto& task : running) {
    Result result = task.Get();
    EXPECT_EQ(result.ResultCode(), ResultCode::Success) << result.Message().value_or("");
  }
  for (int i = 0; i < 4; ++i) {
    const std::string name = "up" + std::to_string(i) + ".bin";
    EXPECT_EQ(ReadText(ServiceRoot() / name), ReadText(Folder / "alice" / name));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "down" + std::to_string(i) + ".bin";
    EXPECT_EQ(ReadText(Folder / "alice" / name), ReadText(ServiceRoot() / name));
  }
}

// Writes and reads about 9 GiB; run it by hand with --gtest_also_run_disabled_tests.
TEST_F(TcpFileTransferTest, DISABLED_AFileAboveFourGibibytesArrivesWhole) {
  FileClient alice(Host, Folder / "alice", "alice");
  const auto size = static_cast<uintmax_t>(4.5 * 1024 * 1024 * 1024);
  fs::path source = Folder / "alice" / "huge.bin";
  { std::ofstream(source, std::ios::binary) << "head"; }
  fs::resize_file(source, size);
  {
    std::fstream tail(source, std::ios::binary | std::ios::in | std::ios::out);
    tail.seekp(static_cast<std::streamoff>(size - 4));
    tail << "tail";
  }
  Result pushed = alice.Client->PushFile(Operator(source, "huge.bin"));
  ASSERT_EQ(pushed.ResultCode(), ResultCode::Success) << pushed.Message().value_or("");
  fs::path arrived = ServiceRoot() / "huge.bin";
  ASSERT_EQ(fs::file_size(arrived), size);
  std::ifstream file(arrived, std::ios::binary);
  std::string head(4, '\0');
  std::string tail(4, '\0');
  file.read(head.data(), 4);
  file.seekg(static_cast<std::streamoff>(size - 4));
  file.read(tail.data(), 4);
  EXPECT_EQ(head, "head");
  EXPECT_EQ(tail, "tail");
}

TEST_F(TcpFileTransferTest, ABatchReturnsOnceEveryFileHasEndedWhateverTheNumberOfLanes) {
  FileClient alice(Host, Folder / "alice", "alice");
  const int32_t lanes[] = {2, 1, 9};
  for (int32_t count : lanes) {
    SCOPED_TRACE(count);
    std::vector<std::shared_ptr<FileOperator>> pushes{nullptr};
    std::vector<std::shared_ptr<FileOperator>> pulls;
    for (int i = 0; i < 5; ++i) {
      const std::string name = std::to_string(count) + "-" + std::to_string(i) + ".txt";
      WriteText(Folder / "alice" / name, "up " + name);
      WriteText(ServiceRoot() / ("s" + name), "down " + name);
      pushes.push_back(Operator(Folder / "alice" / name, name));
      pulls.push_back(Operator("s" + name, "s" + name));
    }
    PushFiles(*alice.Client, count, pushes);
    PullFiles(*alice.Client, count, pulls);
    for (size_t i = 1; i < pushes.size(); ++i) {
      EXPECT_EQ(pushes[i]->Result().ResultCode(), ResultCode::Success)
          << pushes[i]->Result().Message().value_or("");
      EXPECT_EQ(pulls[i - 1]->Result().ResultCode(), ResultCode::Success);
    }
    const std::string last = std::to_string(count) + "-4.txt";
    EXPECT_EQ(ReadText(ServiceRoot() / last), "up " + last);
    EXPECT_EQ(ReadText(Folder / "alice" / ("s" + last)), "down " + last);
  }
}

TEST_F(TcpFileTransferTest, ABatchWithoutLanesFailsBeforeAnythingStartsAndAnEmptyOneEndsAtOnce) {
  FileClient alice(Host, Folder / "alice", "alice");
  WriteText(Folder / "alice" / "x.txt", "x");
  std::vector<std::shared_ptr<FileOperator>> one{Operator(Folder / "alice" / "x.txt", "x.txt")};
  const std::string noLanes = "并行数量不能小于1。";
  for (int32_t count : {0, -1}) {
    auto expectRefused = [&](auto call) {
      try {
        call();
        ADD_FAILURE() << "accepted " << count;
      } catch (const CorvaneException& e) {
        EXPECT_EQ(e.what(), noLanes);
      }
    };
    expectRefused([&] { PushFiles(*alice.Client, count, one); });
    expectRefused([&] { PullFiles(*alice.Client, count, one); });
    expectRefused([&] { PushFilesAsync(alice.Client, count, one); });
    expectRefused([&] { PullFilesAsync(alice.Client, count, one); });
  }
  EXPECT_FALSE(one[0]->IsEnd()) << "nothing started";
  PushFiles(*alice.Client, 1, {});
  EXPECT_FALSE(fs::exists(ServiceRoot() / "x.txt"));
}

/// A client whose transfers fail on one side of a two-lane batch: on the worker pool or on the
/// thread that runs the batch. The failing transfer waits until both lanes are in one, and the
/// other lasts until the failure, so that a lane is still running when the failure comes.
class FailingLanes : public TcpCorvaneRpcClient {
 public:
  static constexpr int kLanes = 2;

  FailingLanes(std::thread::id batchThread, bool failOnPool)
      : m_batchThread(batchThread), m_failOnPool(failOnPool) {}

  Result PushFile(std::shared_ptr<FileOperator> /*fileOperator*/) override { return Transfer(); }
  Result PullFile(std::shared_ptr<FileOperator> /*fileOperator*/) override { return Transfer(); }

  int Running() const {
    std::lock_guard lock(m_mutex);
    return m_running;
  }

 private:
  Result Transfer() {
    const bool onPool = std::this_thread::get_id() != m_batchThread;
    std::unique_lock lock(m_mutex);
    ++m_running;
    m_changed.notify_all();
    if (onPool == m_failOnPool) {
      m_changed.wait_for(lock, 5s, [this] { return m_running == kLanes; });
      m_failing = true;
      --m_running;
      m_changed.notify_all();
      throw CorvaneException("该传输失败");
    }
    m_changed.wait_for(lock, 5s, [this] { return m_failing; });
    --m_running;
    return Result::Success();
  }

  const std::thread::id m_batchThread;
  const bool m_failOnPool;
  mutable std::mutex m_mutex;  // guards the fields below
  std::condition_variable m_changed;
  int m_running = 0;
  bool m_failing = false;
};

TEST(FileBatch, ATransferThatThrowsEndsTheBatchAndItsFailureComesBackOnceEveryLaneHasStopped) {
  using Batch = void (*)(IRpcActor&, int32_t, const std::vector<std::shared_ptr<FileOperator>>&);
  const std::vector<std::pair<const char*, Batch>> batches = {{"push", &PushFiles}, {"pull", &PullFiles}};
  for (const auto& [name, batch] : batches) {
    for (bool failOnPool : {true, false}) {
      SCOPED_TRACE(std::string(name) + (failOnPool ? ", failing on the pool" : ", failing on the caller"));
      auto client = std::make_shared<FailingLanes>(std::this_thread::get_id(), failOnPool);
      std::vector<std::shared_ptr<FileOperator>> operators{std::make_shared<FileOperator>(),
                                                           std::make_shared<FileOperator>()};
      try {
        batch(*client, FailingLanes::kLanes, operators);
        ADD_FAILURE() << "the batch hid the failure";
      } catch (const CorvaneException& e) {
        EXPECT_STREQ(e.what(), "该传输失败");
      }
      EXPECT_EQ(client->Running(), 0) << "the batch returned while a lane still ran";
    }
  }
}

TEST_F(TcpFileTransferTest, TheBackgroundFormsReturnAtOnceAndTheOperatorsTellTheEnd) {
  FileClient alice(Host, Folder / "alice", "alice");
  std::vector<std::shared_ptr<FileOperator>> pushes;
  std::vector<std::shared_ptr<FileOperator>> pulls;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "b" + std::to_string(i) + ".txt";
    WriteText(Folder / "alice" / name, "up " + name);
    WriteText(ServiceRoot() / ("s" + name), "down " + name);
    pushes.push_back(Operator(Folder / "alice" / name, name));
    pulls.push_back(Operator("s" + name, "s" + name));
  }
  PushFilesAsync(alice.Client, 2, pushes);
  PullFilesAsync(alice.Client, 2, pulls);
  auto ended = [](const auto& operators) {
    for (const auto& op : operators)
      if (!op->IsEnd()) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil([&] { return ended(pushes) && ended(pulls); }));
  for (const auto& op : pushes) EXPECT_EQ(op->Result().ResultCode(), ResultCode::Success);
  for (const auto& op : pulls) EXPECT_EQ(op->Result().ResultCode(), ResultCode::Success);
  EXPECT_EQ(ReadText(Folder / "alice" / "sb2.txt"), "down b2.txt");
}

}  // namespace
}  // namespace Corvane::Testing
