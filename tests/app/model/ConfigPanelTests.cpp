#include <gtest/gtest.h>

#include <app/views/model/ConfigPanel.h>

namespace Castwell::Model {
namespace {

using nlohmann::ordered_json;

ordered_json OrvixDocument() {
  return ordered_json::parse(R"({
    "PlayerInfo": {"SocketType": "1", "ReceivePort": 9000, "DefaultPlayPath": "D:\\Media\\\\intro.mp4",
                   "Volume": 37, "CycleType": 1, "IsEnableKeyboardControl": "true", "IsFill": true,
                   "Language": "zh-CN"},
    "WindowInfo": {"X": "0", "Y": 10, "W": "1920", "H": "1080", "TopMost": true},
    "MediaInfoList": [], "Revision": 4})");
}

const ConfigRow& RowNamed(const ConfigPanel& panel, const char* key, const char* section = "PlayerInfo") {
  return panel.Rows().at(panel.RowOf(key, section));
}

TEST(ConfigPanelTest, FillsEachConversionLeniently) {
  ConfigPanel panel(PanelKind::Orvix);
  EXPECT_TRUE(panel.Init(OrvixDocument()).empty());
  EXPECT_EQ(RowNamed(panel, "SocketType").Index, 1);  // a numeric text
  EXPECT_EQ(RowNamed(panel, "ReceivePort").Text, "9000");
  EXPECT_EQ(RowNamed(panel, "DefaultPlayPath").Display, "intro.mp4");
  EXPECT_EQ(RowNamed(panel, "Volume").Volume, 37);
  EXPECT_EQ(RowNamed(panel, "CycleType").Index, 0);  // the document counts from 1
  EXPECT_EQ(RowNamed(panel, "IsEnableKeyboardControl").Index, 1);
  EXPECT_EQ(RowNamed(panel, "IsFill").Index, 1);
  EXPECT_EQ(RowNamed(panel, "Y", "WindowInfo").Text, "10");
}

TEST(ConfigPanelTest, PacksInThePlayersFormatAndKeepsEverythingElse) {
  auto document = OrvixDocument();
  ConfigPanel panel(PanelKind::Orvix);
  panel.Init(document);
  panel.SetIndex(panel.RowOf("CycleType"), 2);
  panel.SetVolume(panel.RowOf("Volume"), 55.9);
  EXPECT_EQ(panel.Pack(document), std::nullopt);

  const auto& info = document["PlayerInfo"];
  EXPECT_EQ(info["SocketType"], 1);
  EXPECT_EQ(info["ReceivePort"], "9000");
  EXPECT_EQ(info["CycleType"], 3);
  EXPECT_EQ(info["Volume"], 55);
  EXPECT_EQ(info["IsEnableKeyboardControl"], 1);
  EXPECT_EQ(info["IsFill"], 1);
  EXPECT_EQ(document["WindowInfo"]["Y"], "10");
  // Unknown keys stay, every key keeps its place.
  EXPECT_EQ(info.dump(),
            R"({"SocketType":1,"ReceivePort":"9000","DefaultPlayPath":"D:\\Media\\\\intro.mp4",)"
            R"("Volume":55,"CycleType":3,"IsEnableKeyboardControl":1,"IsFill":1,"Language":"zh-CN"})");
  EXPECT_EQ(document["WindowInfo"]["TopMost"], true);
  EXPECT_EQ(document["Revision"], 4);
}

TEST(ConfigPanelTest, ThePlayPathGoesBackUnchangedUnlessAFileIsPicked) {
  for (const char* stored : {"rtsp://cam/1", "\\\\nas\\share\\clip.mp4", "D:\\Media\\intro.mp4"}) {
    auto document = OrvixDocument();
    document["PlayerInfo"]["DefaultPlayPath"] = stored;
    ConfigPanel panel(PanelKind::Orvix);
    panel.Init(document);
    panel.Pack(document);
    EXPECT_EQ(document["PlayerInfo"]["DefaultPlayPath"], stored);
  }
  auto document = OrvixDocument();
  ConfigPanel panel(PanelKind::Orvix);
  panel.Init(document);
  panel.PickDefaultPlayPath("/storage/emulated/0/Movies/intro.mp4");
  EXPECT_EQ(RowNamed(panel, "DefaultPlayPath").Display, "intro.mp4");
  panel.Pack(document);
  EXPECT_EQ(document["PlayerInfo"]["DefaultPlayPath"], "#Path=/storage/emulated/0/Movies/intro.mp4");
}

TEST(ConfigPanelTest, ABadRowFailsAloneAndIsNotWrittenUnlessChanged) {
  auto document = OrvixDocument();
  document["PlayerInfo"]["SocketType"] = "abc";
  document["PlayerInfo"]["CycleType"] = 9;  // outside the options
  document["PlayerInfo"]["Volume"] = 150;   // outside the slider
  document["PlayerInfo"]["IsFill"] = "maybe";
  ConfigPanel panel(PanelKind::Orvix);
  auto failures = panel.Init(document);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("SocketType"), std::string::npos);
  EXPECT_NE(failures[1].find("IsFill"), std::string::npos);
  EXPECT_EQ(RowNamed(panel, "ReceivePort").Text, "9000");  // rows after a failure are filled
  EXPECT_EQ(RowNamed(panel, "CycleType").Index, -1);

  panel.Pack(document);
  EXPECT_EQ(document["PlayerInfo"]["SocketType"], "abc");
  EXPECT_EQ(document["PlayerInfo"]["CycleType"], 9);
  EXPECT_EQ(document["PlayerInfo"]["Volume"], 150);
  EXPECT_EQ(document["PlayerInfo"]["IsFill"], "maybe");

  panel.SetIndex(panel.RowOf("SocketType"), 0);
  panel.SetIndex(panel.RowOf("CycleType"), 7);  // no such option: ignored
  panel.Pack(document);
  EXPECT_EQ(document["PlayerInfo"]["SocketType"], 0);
  EXPECT_EQ(document["PlayerInfo"]["CycleType"], 9);
}

TEST(ConfigPanelTest, ANewDocumentClearsTheRowsOfThePreviousOne) {
  ConfigPanel panel(PanelKind::Orvix);
  panel.Init(OrvixDocument());
  auto sparse = ordered_json::parse(R"({"PlayerInfo": {"SocketType": 0, "DefaultPlayPath": "a.mp4",
                                        "CycleType": 2}, "WindowInfo": {}})");
  EXPECT_TRUE(panel.Init(sparse).empty());
  EXPECT_EQ(RowNamed(panel, "ReceivePort").Text, "");
  EXPECT_EQ(RowNamed(panel, "Volume").Volume, 0);
  EXPECT_EQ(RowNamed(panel, "IsFill").Index, 0);
  panel.Pack(sparse);
  // Absent text, volume and boolean keys are appended as the players expect them.
  EXPECT_EQ(sparse["PlayerInfo"].dump(),
            R"({"SocketType":0,"DefaultPlayPath":"a.mp4","CycleType":2,"ReceivePort":"","Volume":0,)"
            R"("IsEnableKeyboardControl":0,"IsFill":0})");
  EXPECT_EQ(sparse["WindowInfo"].dump(), R"({"X":"","Y":"","W":"","H":""})");
}

TEST(ConfigPanelTest, MissingSectionsAndRowsAreReportedByInitAndPack) {
  auto noWindow = OrvixDocument();
  noWindow.erase("WindowInfo");
  ConfigPanel orvix(PanelKind::Orvix);
  EXPECT_TRUE(orvix.Init(noWindow).empty());
  EXPECT_EQ(orvix.Pack(noWindow), "缺少 WindowInfo");
  EXPECT_EQ(noWindow["PlayerInfo"]["SocketType"], 1);  // rows before the failure are written

  // The window rows are read only along with the player's own section.
  auto noInfo = OrvixDocument();
  noInfo.erase("PlayerInfo");
  EXPECT_TRUE(orvix.Init(noInfo).empty());
  EXPECT_EQ(RowNamed(orvix, "W", "WindowInfo").Text, "");
  EXPECT_EQ(orvix.Pack(noInfo), "缺少 PlayerInfo");
  EXPECT_EQ(noInfo["WindowInfo"]["W"], "1920");

  auto tapwell = ordered_json::parse(R"({"PlayerInfo": {"SocketType": 1, "ReceivePort": "1",
      "DefaultPlayPath": "a.mp4", "Volume": 5, "CycleType": 1, "ScaleMode": 2}})");
  ConfigPanel panel(PanelKind::Tapwell);
  auto failures = panel.Init(tapwell);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "缺少 ViewOrientation");
  EXPECT_EQ(RowNamed(panel, "ScaleMode").Index, 2);
  panel.Pack(tapwell);
  EXPECT_FALSE(tapwell["PlayerInfo"].contains("ViewOrientation"));

  auto empty = ordered_json::object();
  EXPECT_TRUE(panel.Init(empty).empty());
  EXPECT_EQ(panel.Pack(empty), "缺少 PlayerInfo");

  auto noPath = ordered_json::parse(R"({"PlayerInfo": {"VideoApi": 0, "SyncPlayType": 1, "ToleranceMs": 40,
      "CycleType": "2", "ScaleMode": 0}, "WindowInfo": {}})");
  ConfigPanel seamra(PanelKind::Seamra);
  failures = seamra.Init(noPath);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "缺少 DefaultPlayPath");
  EXPECT_EQ(RowNamed(seamra, "ToleranceMs").Text, "40");
  seamra.Pack(noPath);
  EXPECT_FALSE(noPath["PlayerInfo"].contains("DefaultPlayPath"));
  EXPECT_EQ(noPath["PlayerInfo"]["ToleranceMs"], "40");
}

TEST(ConfigPanelTest, ThePanelFollowsTheTypeText) {
  EXPECT_EQ(PanelKindFor("OrvixPlayer"), PanelKind::Orvix);
  EXPECT_EQ(PanelKindFor("seamraplayer"), PanelKind::Seamra);
  EXPECT_EQ(PanelKindFor("TAPWELLPLAYER"), PanelKind::Tapwell);
  EXPECT_EQ(PanelKindFor("multiwindowsseamraplayer"), std::nullopt);
}

}  // namespace
}  // namespace Castwell::Model
