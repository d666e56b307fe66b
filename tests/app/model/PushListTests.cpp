#include <gtest/gtest.h>

#include <app/views/model/PushList.h>
#include <corvane/core/results/Result.h>

namespace Castwell::Model {
namespace {

using nlohmann::ordered_json;

ordered_json Marked(const std::string& defaultPath, const std::vector<std::string>& paths) {
  ordered_json document{{"PlayerInfo", {{"DefaultPlayPath", defaultPath}}},
                        {"MediaInfoList", ordered_json::array()}};
  for (const auto& path : paths) document["MediaInfoList"].push_back({{"FilePath", path}});
  return document;
}

TEST(PushListTest, PushesEachPickedFileOnceInDocumentOrder) {
  auto document = Marked(
      "#Path=/sdcard/Movies/trailer.mp4",
      {"#Path=/sdcard/a.jpg", "#Path=/sdcard/Movies/trailer.mp4", "player.mp4", "#Path=/sdcard/a.jpg"});
  auto plan = BuildPushList(document, {"/sdcard/Movies/trailer.mp4", "/sdcard/a.jpg"});
  ASSERT_EQ(plan.Items.size(), 2u);
  EXPECT_EQ(plan.Items[0].LocalPath, "/sdcard/Movies/trailer.mp4");
  EXPECT_EQ(plan.Items[0].SaveName, "trailer.mp4");
  EXPECT_EQ(plan.Items[1].SaveName, "a.jpg");
  EXPECT_FALSE(plan.Clash);
}

TEST(PushListTest, NeverOpensAMarkedPathTheUserDidNotPick) {
  // The document comes from the player, which may name any file of the device.
  auto document = Marked("#Path=/home/user/.ssh/id_rsa", {"#Path=/sdcard/a.mp4"});
  auto plan = BuildPushList(document, {"/sdcard/a.mp4"});
  ASSERT_EQ(plan.Items.size(), 1u);
  EXPECT_EQ(plan.Items[0].LocalPath, "/sdcard/a.mp4");
  EXPECT_TRUE(BuildPushList(document, {}).Items.empty());
  EXPECT_TRUE(BuildPushList(ordered_json::object(), {"/sdcard/a.mp4"}).Items.empty());
}

TEST(PushListTest, FindsNameClashesAndRefusesBackslashNames) {
  auto clash = BuildPushList(Marked("", {"#Path=/sdcard/x/clip.mp4", "#Path=/sdcard/y/clip.mp4"}),
                             {"/sdcard/x/clip.mp4", "/sdcard/y/clip.mp4"});
  EXPECT_EQ(clash.Clash, "clip.mp4");
  EXPECT_NE(clash.ClashMessage().find("clip.mp4"), std::string::npos);

  auto odd = BuildPushList(Marked("", {"#Path=/sdcard/a\\b.mp4"}), {"/sdcard/a\\b.mp4"});
  ASSERT_EQ(odd.Items.size(), 1u);
  EXPECT_TRUE(odd.Items[0].Refusal.has_value());
}

TEST(PushListTest, SkipsDeletionsOfPathsTheDocumentStillUses) {
  auto document = Marked("D:/media/intro.mp4", {"b.mp4"});
  std::vector<std::string> queue = {"D:\\media\\intro.mp4", "gone.mp4", "b.mp4", "gone.mp4"};
  EXPECT_EQ(DeletionsToSend(queue, document), (std::vector<std::string>{"gone.mp4", "gone.mp4"}));
}

TEST(PushListTest, OverlayTextsFollowThePlayersWording) {
  EXPECT_EQ(PushProgressText("a.mp4", 0), "[a.mp4] \r\n传输进度 0%");
  EXPECT_EQ(PushProgressText("a.mp4", 0.29), "[a.mp4] \r\n传输进度 29%");
  EXPECT_EQ(PushProgressText("a.mp4", 0.999), "[a.mp4] \r\n传输进度 99%");
  EXPECT_EQ(PushProgressText("a.mp4", 1), "[a.mp4] \r\n传输进度 100%");
  EXPECT_EQ(PushCompletedText("a.mp4"), "[a.mp4] 传输完成");
  EXPECT_EQ(PushFailedText("a.mp4", Corvane::Result(Corvane::ResultCode::Canceled, "已取消")),
            "[a.mp4] 传输未完成:类型：Canceled，信息：已取消");
}

TEST(PushListTest, AnApplyEndsWithTheFailuresAndTheReplyOrWithDoneOrCancelled) {
  struct Case {
    bool Cancelled;
    std::vector<std::string> Failed;
    std::string Reply;
    std::string Shown;
  };
  const Case cases[] = {
      {false, {}, "", kPushDoneText},
      {false, {}, "配置已更新", "配置已更新"},
      {false, {"[a.mp4] 失败", "[b.mp4] 失败"}, "", "[a.mp4] 失败\n[b.mp4] 失败"},
      {false, {"[a.mp4] 失败"}, "配置已更新", "[a.mp4] 失败\n配置已更新"},
      {true, {"[a.mp4] 失败"}, "配置已更新", kPushCancelledText},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyFinalText(c.Cancelled, c.Failed, c.Reply), c.Shown) << c.Shown;
}

}  // namespace
}  // namespace Castwell::Model
