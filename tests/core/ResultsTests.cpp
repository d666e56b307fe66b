#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/Result.h>
#include <corvane/core/results/ResultBase.h>
#include <corvane/core/results/StringResStore.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Corvane;

namespace {

// The small-file pull result of the RPC engine has this shape.
class PullResult : public ResultBase {
 public:
  PullResult(Corvane::ResultCode code, std::string message, int64_t length)
      : ResultBase(code, std::move(message)), m_length(length) {}
  int64_t Length() const { return m_length; }
  void Fail(std::string message) {
    SetResultCode(Corvane::ResultCode::Fail);
    SetMessage(std::move(message));
  }

 private:
  int64_t m_length = 0;
};

}  // namespace

// Peers and users see these texts; every one must stay exactly as it is.
TEST(StringResStore, EveryStatusHasItsText) {
  const std::vector<std::pair<int, std::string>> texts{
      {0, "未知错误"},
      {1, "操作成功"},
      {2, "操作超时"},
      {3, "用户主动取消操作。"},
      {4, "参数‘{0}’为空。"},
      {5, "发生异常，信息：{0}。"},
      {6, "不允许路由该包，信息：{0}。"},
      {7, "未找到该公共方法，或该方法未标记为Rpc"},
      {8, "方法已被禁用"},
      {9, "函数执行异常，详细信息：{0}"},
      {10, "事件操作器异常。"},
      {11, "通道设置失败。"},
      {12, "ID为{0}的通道已存在。"},
      {13, "远程终端拒绝该操作，反馈信息：{0}。"},
      {14, "从‘{0}’创建写入流失败，信息：{1}。"},
      {15, "没有找到路径‘{0}’对应的流文件。"},
      {16, "没有找到ID为{0}的客户端。"},
      {17, "路径‘{0}’对应的流文件，仍然被‘{1}’对象应用。"},
      {18, "流容器为空。"},
      {19, "从‘{0}’路径加载流异常，信息：‘{1}’。"},
      {20, "目录‘{0}’已存在。"},
      {21, "文件‘{0}’已存在。"},
      {22, "文件‘{0}’不存在。"},
      {23, "目录‘{0}’不存在。"},
      {24, "名称为“{0}”的事件已存在。"},
      {25, "名称为“{0}”的事件不存在。"},
      {26, "资源句柄{0}对应的资源没有找到，可能操作已超时。"},
      {27, "还有{0}个资源没有完成。"},
      {28, "文件长度太长。"},
      {29, "读取文件长度错误。"},
      {30, "没有找到任何可用的目标Id。"},
      {31, "Token消息为‘{0}’的已注册。"},
      {32, "Token消息为‘{0}’的未注册。"},
      {33, "数据处理适配器为空，可能客户端已掉线。"},
      {34, "客户端没有连接。"},
  };
  for (const auto& [number, text] : texts) {
    EXPECT_EQ(StringResStore::GetDescription(ToStatus(static_cast<uint8_t>(number))), text) << number;
  }
  EXPECT_EQ(TypeOf<CorvaneStatus>().FullName(), "Corvane.Resources.CorvaneStatus");
  EXPECT_EQ(TypeOf<CorvaneStatus>().EnumMembers()[16].Name, "ClientNotFind");
}

TEST(StringResStore, FormatsOnlyWhenTheArgumentsFit) {
  EXPECT_EQ(StringResStore::GetDescription(CorvaneStatus::ClientNotFind, {7}), "没有找到ID为7的客户端。");
  EXPECT_EQ(StringResStore::GetDescription(CorvaneStatus::ClientNotFind), "没有找到ID为{0}的客户端。");
  EXPECT_EQ(StringResStore::GetDescription(CorvaneStatus::CreateWriteStreamFail, {"a.txt"}),
            "从‘{0}’创建写入流失败，信息：{1}。");
  EXPECT_EQ(StringResStore::GetDescription(CorvaneStatus::CreateWriteStreamFail, {"a.txt", "拒绝访问"}),
            "从‘a.txt’创建写入流失败，信息：拒绝访问。");
  // A peer's text goes in as it is, placeholders and all.
  EXPECT_EQ(StringResStore::GetDescription(CorvaneStatus::RemoteRefuse, {"{0}{1}"}),
            "远程终端拒绝该操作，反馈信息：{0}{1}。");
}

TEST(StringResStore, FallsBackToNameOrNumber) {
  EXPECT_EQ(StringResStore::GetDescription(ResultCode::Overtime), "Overtime");
  EXPECT_EQ(StringResStore::GetDescription(ToStatus(200)), "200");
  EXPECT_EQ(StringResStore::GetDescription(static_cast<ResultCode>(-3)), "-3");
  EXPECT_EQ(ToValue(CorvaneStatus::NotConnected), 34);
  EXPECT_EQ(ToStatus(255), static_cast<CorvaneStatus>(255));
}

TEST(Result, PresetsCarryTheirTexts) {
  struct Case {
    const Result& Preset;
    ResultCode Code;
    std::string Message;
  };
  const std::vector<Case> cases{
      {Result::Success(), ResultCode::Success, "Success"},
      {Result::Default(), ResultCode::Default, "Default"},
      {Result::UnknownFail(), ResultCode::Fail, "未知错误"},
      {Result::Overtime(), ResultCode::Overtime, "操作超时"},
      {Result::Canceled(), ResultCode::Canceled, "用户主动取消操作。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Preset.ResultCode(), c.Code);
    EXPECT_EQ(c.Preset.Message(), c.Message);
  }
}

TEST(Result, BuildsFromCodesMessagesAndExceptions) {
  EXPECT_EQ(Result(ResultCode::Error).Message(), "Error");
  EXPECT_EQ(Result(std::runtime_error("")).ResultCode(), ResultCode::Exception);
  EXPECT_EQ(Result(std::runtime_error("")).Message(), "");
  EXPECT_EQ(Result(std::runtime_error("磁盘已满")).Message(), "磁盘已满");
  EXPECT_EQ(Result::FromFail("x").ResultCode(), ResultCode::Fail);
  EXPECT_EQ(Result::FromOvertime("x").ResultCode(), ResultCode::Overtime);
  EXPECT_EQ(Result::FromCanceled("x").ResultCode(), ResultCode::Canceled);
  EXPECT_EQ(Result::FromError("x").ResultCode(), ResultCode::Error);
  EXPECT_EQ(Result::FromException("x").ResultCode(), ResultCode::Exception);
  EXPECT_EQ(Result::FromSuccess("done").Message(), "done");
  EXPECT_FALSE(Result().Message().has_value());

  EXPECT_TRUE(IsSuccess(Result::Success()));
  EXPECT_TRUE(NotSuccess(Result::UnknownFail()));
  EXPECT_EQ(Result::Success().ToString(), "类型：Success，信息：Success");
}

TEST(ResultBase, DerivedResultsSetTheirOutcome) {
  const ResultBase empty;
  EXPECT_EQ(empty.ResultCode(), ResultCode::Default);
  EXPECT_FALSE(empty.Message().has_value());
  EXPECT_EQ(empty.ToString(), "类型：Default，信息：");
  EXPECT_EQ(ResultBase(ResultCode::Canceled).Message(), "Canceled");

  PullResult pull(ResultCode::Success, "ok", 10);
  EXPECT_TRUE(IsSuccess(pull));
  EXPECT_EQ(pull.Length(), 10);
  pull.Fail("读取文件长度错误。");
  const Result copy = ToResult(pull);
  EXPECT_EQ(copy.ResultCode(), ResultCode::Fail);
  EXPECT_EQ(copy.Message(), "读取文件长度错误。");
  EXPECT_EQ(ResultBase(copy).ToString(), "类型：Fail，信息：读取文件长度错误。");
}
