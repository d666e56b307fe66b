#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <app/proxy/PlayerState.h>
#include <corvane/rpc/RpcException.h>
#include <standin/Editions.h>
#include <standin/PlayerDevice.h>

#include "StandinFixture.h"

namespace Castwell::Testing {
namespace {

using nlohmann::ordered_json;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string RpcFailure(const std::function<void()>& action) {
  try {
    action();
  } catch (const Corvane::RpcException& error) {
    return error.what();
  }
  return "no failure";
}

TEST_F(StandinTest, AnswersItsEditionAndRefusesAWrongPassword) {
  for (const auto& edition : Standin::EditionTypes()) {
    TempFolder folder;
    Standin::StandinPlayer player({.Edition = edition,
                                   .Port = 0,
                                   .Folder = folder.Path(),
                                   .Password = kTestPassword,
                                   .UseBeacon = false});
    player.Start();
    auto client = ConnectTo(player.Port(), kTestPassword);
    EXPECT_EQ(RpcProxy::GetPlayerType(*client), edition);
    client->Dispose();
    try {
      ConnectTo(player.Port(), "wrong");
      ADD_FAILURE() << "a wrong password was admitted";
    } catch (const Corvane::TokenVerifyException& error) {
      EXPECT_STREQ(error.what(), "Token不受理");
    }
  }
}

TEST_F(StandinTest, CommandsChangeTheDeviceStateInThePlayersFormat) {
  StartPlayer("orvixplayer");
  auto state = Lines(RpcProxy::GetDeviceState(*m_client).value());
  ASSERT_EQ(state.size(), 5u);
  EXPECT_EQ(state[0], "intro.mp4");
  EXPECT_EQ(state[1], "已停止");
  EXPECT_EQ(state[2], "循环状态：列表循环");
  EXPECT_EQ(state[4], "音量大小：60");

  for (const char* command : {"orvix-play", "orvix-next", "orvix-loop", "orvix-volume-35"}) {
    RpcProxy::SetMessageToPlayer(*m_client, command);
  }
  state = Lines(RpcProxy::GetDeviceState(*m_client).value());
  EXPECT_EQ(state[0], "poster.jpg");
  EXPECT_EQ(state[1], "播放中");
  EXPECT_EQ(state[2], "循环状态：单个循环");
  EXPECT_EQ(state[4], "音量大小：35");

  RpcProxy::SetMessageToPlayer(*m_client, "orvix-prior");
  RpcProxy::SetMessageToPlayer(*m_client, "orvix-prior");
  RpcProxy::SetMessageToPlayer(*m_client, "orvix-pause");
  state = Lines(RpcProxy::GetDeviceState(*m_client).value());
  EXPECT_EQ(state[0], "capture:0");  // the list wraps around
  EXPECT_EQ(state[1], "已暂停");
  RpcProxy::SetMessageToPlayer(*m_client, "orvix-2");
  EXPECT_EQ(Lines(RpcProxy::GetDeviceState(*m_client).value())[0], "poster.jpg");

  for (const char* bad : {"orvix-volume-101", "orvix-volume-x", "orvix-99", "jump"}) {
    EXPECT_NE(RpcFailure([&] { RpcProxy::SetMessageToPlayer(*m_client, bad); }), "no failure") << bad;
  }
}

TEST_F(StandinTest, KeepsTheConfigurationInItsFolder) {
  StartPlayer("seamraplayer");
  auto document = ordered_json::parse(RpcProxy::GetPlayerConfig(*m_client).value());
  ASSERT_TRUE(document.is_object());
  EXPECT_EQ(document["PlayerInfo"]["ToleranceMs"], 40);
  EXPECT_EQ(document["MediaInfoList"].size(), 4u);

  RpcProxy::EnterUpdateMode(*m_client);
  EXPECT_TRUE(m_player->Device().InUpdateMode());
  document["PlayerInfo"]["Volume"] = 20;
  document["MediaInfoList"].erase(1);
  EXPECT_EQ(RpcProxy::SetPlayerConfig(*m_client, document.dump()).value_or(""), "");
  EXPECT_FALSE(m_player->Device().InUpdateMode());
  EXPECT_EQ(Lines(RpcProxy::GetDeviceState(*m_client).value()).back(), "音量大小：20");

  // An empty text (a cancelled apply) leaves the stored document alone.
  EXPECT_EQ(RpcProxy::SetPlayerConfig(*m_client, "").value_or(""), "");
  EXPECT_NE(RpcFailure([&] { RpcProxy::SetPlayerConfig(*m_client, "[1, 2]"); }), "no failure");
  EXPECT_NE(RpcFailure([&] { RpcProxy::SetPlayerConfig(*m_client, "{broken"); }), "no failure");

  // A new player on the same folder starts from what was stored, keys in order.
  Standin::PlayerDevice again("seamraplayer", m_folder.Path());
  EXPECT_EQ(ordered_json::parse(again.GetPlayerConfig()), document);

  RpcProxy::ClearMedialibrary(*m_client);
  EXPECT_EQ(RpcProxy::GetMediaList(*m_client), "[]");
}

TEST_F(StandinTest, ListsMediaInTheShapeOfItsEdition) {
  StartPlayer("orvixplayer");
  auto single = ordered_json::parse(RpcProxy::GetMediaList(*m_client).value());
  ASSERT_EQ(single.size(), 4u);
  EXPECT_EQ(single[2]["FilePath"], "rtsp://camera.local/live");
  EXPECT_EQ(single[2]["MediaType"], 2);
  EXPECT_EQ(single[3]["MediaType"], 3);
  m_client->Dispose();
  m_player->Stop();

  TempFolder other;
  Standin::PlayerDevice multi("multiwindowsseamraplayer", other.Path());
  auto pairs = ordered_json::parse(multi.GetMediaList());
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0]["Id"], 1);
  EXPECT_EQ(pairs[0]["Info"], "窗口1：intro.mp4");
  multi.SetMessageToPlayer("orvix-2");
  EXPECT_EQ(Lines(multi.GetDeviceState())[0], "窗口1：poster.jpg");
}

TEST_F(StandinTest, DeletesOnlyFilesInsideItsFolder) {
  StartPlayer("tapwellplayer");
  TempFolder outside;
  Corvane::ReplaceFileContent(outside.Path() / "keep.mp4", "x");
  auto escape = "../" + outside.Path().filename().string() + "/keep.mp4";

  struct Case {
    std::string Name;
    std::string Reply;
  };
  for (const auto& c : {Case{"intro.mp4", "已删除"}, Case{"D:\\Media\\poster.jpg", "已删除"},
                        Case{"intro.mp4", "文件不存在"}, Case{escape, "文件不存在"}, Case{"..", "拒绝删除"},
                        Case{"PlayerConfig.json", "拒绝删除"}, Case{"", "拒绝删除"}}) {
    EXPECT_EQ(RpcProxy::DeleteFileByFileName(*m_client, c.Name), c.Reply) << c.Name;
  }
  EXPECT_FALSE(std::filesystem::exists(InFolder("intro.mp4")));
  EXPECT_FALSE(std::filesystem::exists(InFolder("poster.jpg")));
  EXPECT_TRUE(std::filesystem::exists(InFolder("PlayerConfig.json")));
  EXPECT_TRUE(std::filesystem::exists(outside.Path() / "keep.mp4"));
}

TEST_F(StandinTest, TakesPushedFilesIntoItsFolderUnderTheirBareNames) {
  StartPlayer("orvixplayer");
  TempFolder phone;
  auto local = phone.Path() / "trailer.mp4";
  Corvane::ReplaceFileContent(local, std::string(5000, 'm'));

  auto pushed = m_client->PushSmallFile("trailer.mp4", local);
  EXPECT_EQ(pushed.ResultCode(), Corvane::ResultCode::Success) << pushed.Message().value_or("");
  EXPECT_EQ(Corvane::ReadFileText(InFolder("trailer.mp4")), std::string(5000, 'm'));
  for (const char* refused : {"../trailer.mp4", "sub/trailer.mp4", "PlayerConfig.json"}) {
    EXPECT_NE(m_client->PushSmallFile(refused, local).ResultCode(), Corvane::ResultCode::Success) << refused;
  }
  EXPECT_NE(m_client->PullSmallFile("PlayerConfig.json").ResultCode(), Corvane::ResultCode::Success);

  // A marked path of a file that arrived becomes its name; one that did not stays marked.
  auto document = ordered_json::parse(RpcProxy::GetPlayerConfig(*m_client).value());
  document["PlayerInfo"]["DefaultPlayPath"] = "#Path=" + local.string();
  document["MediaInfoList"][0]["FilePath"] = "#Path=/storage/emulated/0/Movies/missing.mp4";
  RpcProxy::SetPlayerConfig(*m_client, document.dump());
  auto stored = ordered_json::parse(RpcProxy::GetPlayerConfig(*m_client).value());
  EXPECT_EQ(stored["PlayerInfo"]["DefaultPlayPath"], "trailer.mp4");
  EXPECT_EQ(stored["MediaInfoList"][0]["FilePath"], "#Path=/storage/emulated/0/Movies/missing.mp4");
}

}  // namespace
}  // namespace Castwell::Testing
