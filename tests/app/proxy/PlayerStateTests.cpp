#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <app/proxy/MediaInfo.h>
#include <app/proxy/PlayerDefaults.h>
#include <app/proxy/PlayerState.h>
#include <corvane/rpc/RpcException.h>

namespace RpcProxy {
namespace {

using namespace std::chrono_literals;

struct RecordedCall {
  std::string InvokeKey;
  std::vector<Corvane::Value> Parameters;
  std::chrono::milliseconds Timeout{0};
  Corvane::FeedbackType Feedback = Corvane::FeedbackType::OnlySend;
  bool WantsResult = false;
};

/// Records every call and answers text calls with "answer".
class RecordingClient : public IRpcClient {
 public:
  CanInvokePredicate TryCanInvoke() const override { return m_gate; }
  void SetTryCanInvoke(CanInvokePredicate predicate) override { m_gate = std::move(predicate); }

  Corvane::RpcCallResult InvokeBoxed(const Corvane::RpcCall& call) override {
    const Corvane::IInvokeOption& option = call.Option ? *call.Option : InvokeOption::WaitInvoke;
    std::lock_guard lock(m_mutex);
    m_calls.push_back({call.InvokeKey, call.Parameters, option.Timeout(), option.FeedbackType(),
                       call.ResultType != nullptr});
    Corvane::RpcCallResult result;
    if (call.ResultType != nullptr) result.Result = std::optional<std::string>("answer");
    return result;
  }
  Task<Corvane::RpcCallResult> InvokeBoxedAsync(Corvane::RpcCall call) override {
    return Task<Corvane::RpcCallResult>::FromResult(InvokeBoxed(call));
  }
  void Dispose() override {}

  std::vector<RecordedCall> Calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  CanInvokePredicate m_gate;
  std::mutex m_mutex;
  std::vector<RecordedCall> m_calls;
};

std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Corvane::RpcException& error) {
    return error.what();
  }
  return "no failure";
}

struct OperationCase {
  const char* Key;
  std::vector<std::string> Parameters;
  bool HasResult;
  std::function<TextResult(IRpcClient&)> Call;
};

std::vector<OperationCase> Operations() {
  auto none = [](auto call) {
    return [call](IRpcClient& client) -> TextResult {
      call(client);
      return std::nullopt;
    };
  };
  return {
      {"playerstate.getplayertype", {}, true, [](IRpcClient& c) { return GetPlayerType(c); }},
      {"playerstate.getmedialist", {}, true, [](IRpcClient& c) { return GetMediaList(c); }},
      {"GetDeviceState", {}, true, [](IRpcClient& c) { return GetDeviceState(c); }},
      {"playerstate.getplayerconfig", {}, true, [](IRpcClient& c) { return GetPlayerConfig(c); }},
      {"playerstate.setplayerconfig", {"{}"}, true, [](IRpcClient& c) { return SetPlayerConfig(c, "{}"); }},
      {"playerstate.setmessagetoplayer", {"orvix-play"}, false, none([](IRpcClient& c) {
         SetMessageToPlayer(c, "orvix-play");
       })},
      {"playerstate.enterupdatemode", {}, false, none([](IRpcClient& c) { EnterUpdateMode(c); })},
      {"playerstate.deletefilebyfilename",
       {"D:/media/a.mp4"},
       true,
       [](IRpcClient& c) { return DeleteFileByFileName(c, "D:/media/a.mp4"); }},
      {"playerstate.clearmedialibrary", {}, false, none([](IRpcClient& c) { ClearMedialibrary(c); })},
  };
}

TEST(PlayerStateTest, EachOperationSendsItsExactKeyAndParameters) {
  for (const auto& operation : Operations()) {
    RecordingClient client;
    TextResult result = operation.Call(client);
    auto calls = client.Calls();
    ASSERT_EQ(calls.size(), 1u) << operation.Key;
    EXPECT_EQ(calls[0].InvokeKey, operation.Key);
    ASSERT_EQ(calls[0].Parameters.size(), operation.Parameters.size()) << operation.Key;
    for (size_t i = 0; i < operation.Parameters.size(); ++i) {
      EXPECT_EQ(calls[0].Parameters[i].As<std::string>(), operation.Parameters[i]);
    }
    EXPECT_EQ(calls[0].WantsResult, operation.HasResult) << operation.Key;
    if (operation.HasResult) {
      EXPECT_EQ(result, "answer");
    }
    EXPECT_EQ(calls[0].Timeout, 5000ms);
    EXPECT_EQ(calls[0].Feedback, Corvane::FeedbackType::WaitInvoke);
  }
}

TEST(PlayerStateTest, AGivenOptionAndAnEmptyConfigurationPassUnchanged) {
  RecordingClient client;
  SetPlayerConfig(client, "", InvokeOption(60000ms, Corvane::FeedbackType::WaitInvoke));
  auto calls = client.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Timeout, 60000ms);
  // The cancel of an apply sends an empty text, which must not travel as null.
  ASSERT_TRUE(calls[0].Parameters[0].HasValue());
  EXPECT_EQ(calls[0].Parameters[0].As<std::string>(), "");
}

TEST(PlayerStateTest, ARefusingGateSendsNothingInEitherForm) {
  RecordingClient client;
  client.SetTryCanInvoke([](IRpcClient&) { return false; });
  EXPECT_EQ(FailureOf([&] { GetDeviceState(client); }), "Rpc无法执行。");
  EXPECT_EQ(FailureOf([&] { SetMessageToPlayerAsync(client, "orvix-stop"); }), "Rpc无法执行。");
  EXPECT_TRUE(client.Calls().empty());
  client.SetTryCanInvoke([](IRpcClient&) { return true; });
  EXPECT_EQ(GetDeviceStateAsync(client).Get(), "answer");
}

TEST(PlayerStateTest, TheClassFormNeedsAClientBeforeItAsksTheGate) {
  PlayerState state;
  EXPECT_EQ(FailureOf([&] { state.GetPlayerType(); }), "IRpcClient为空，请先初始化或者进行赋值");
  EXPECT_EQ(FailureOf([&] { state.GetMediaListAsync(); }), "IRpcClient为空，请先初始化或者进行赋值");

  auto client = std::make_shared<RecordingClient>();
  client->SetTryCanInvoke([](IRpcClient&) { return false; });
  state.SetClient(client);
  EXPECT_EQ(FailureOf([&] { state.GetPlayerType(); }), "Rpc无法执行。");
  client->SetTryCanInvoke(nullptr);
  EXPECT_EQ(state.GetPlayerConfig(), "answer");
  state.SetMessageToPlayerAsync("orvix-next").Get();
  EXPECT_EQ(client->Calls().back().InvokeKey, "playerstate.setmessagetoplayer");
}

TEST(PlayerDefaultsTest, ABlankStoredPasswordMeansTheDefault) {
  EXPECT_FALSE(Castwell::DefaultPlayerPassword().empty());
  EXPECT_EQ(Castwell::EffectivePlayerPassword(""), Castwell::DefaultPlayerPassword());
  EXPECT_EQ(Castwell::EffectivePlayerPassword("   "), Castwell::DefaultPlayerPassword());
  EXPECT_EQ(Castwell::EffectivePlayerPassword(" mine "), " mine ");
}

TEST(PlayerTypeTest, TypeTextsAreComparedInLowerCase) {
  EXPECT_EQ(PlayerTypeFromText("OrvixPlayer"), PlayerType::orvixplayer);
  EXPECT_EQ(PlayerTypeFromText("TAPWELLPLAYER"), PlayerType::tapwellplayer);
  EXPECT_EQ(PlayerTypeFromText("multiwindowsseamraplayer"), std::nullopt);
  EXPECT_TRUE(IsMultiWindowsPlayer("MultiWindowsSeamraPlayer"));
  EXPECT_EQ(PlayerTypeFromText("other"), std::nullopt);
}

}  // namespace
}  // namespace RpcProxy
