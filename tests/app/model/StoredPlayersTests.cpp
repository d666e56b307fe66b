#include <gtest/gtest.h>

#include <app/views/model/StoredPlayers.h>
#include <corvane/buffers/serialization/FileContent.h>

#include <app/support/TempFolder.h>

namespace Castwell::Model {
namespace {

using Castwell::Testing::TempFolder;

TEST(StoredPlayersTest, AppendsIndentedEntriesInOrder) {
  TempFolder folder;
  StoredPlayers stored(folder.Path() / "data");  // the folder is made when missing
  EXPECT_TRUE(stored.Read().Players.empty());
  EXPECT_FALSE(stored.Read().Failure);
  stored.Append("客厅", ManualHost("192.168.1.20"));
  stored.Append("  ", ManualHost("192.168.1.20"));
  EXPECT_EQ(Corvane::ReadFileText(stored.Path()),
            "[\n  {\n    \"PlayerName\": \"客厅\",\n    \"PlayerHost\": \"192.168.1.20:8890\"\n  },\n"
            "  {\n    \"PlayerName\": \"  \",\n    \"PlayerHost\": \"192.168.1.20:8890\"\n  }\n]");
  auto bytes = Corvane::ReadFileBytes(stored.Path());
  EXPECT_EQ(bytes.front(), '[');  // no byte-order mark
  auto read = stored.Read();
  ASSERT_EQ(read.Players.size(), 2u);
  EXPECT_EQ(read.Players[1].Name, "  ");
}

TEST(StoredPlayersTest, DeletesTheEntryWhoseNameAndAddressBothMatch) {
  TempFolder folder;
  StoredPlayers stored(folder.Path());
  stored.Append("甲", "10.0.0.5:8890");
  stored.Append("乙", "10.0.0.5:8890");
  stored.Append("甲", "10.0.0.5:8890");
  EXPECT_TRUE(stored.Delete("乙", "10.0.0.5:8890"));
  auto players = stored.Read().Players;
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].Name, "甲");
  EXPECT_EQ(players[1].Name, "甲");
  auto before = Corvane::ReadFileText(stored.Path());
  EXPECT_FALSE(stored.Delete("丙", "10.0.0.5:8890"));
  EXPECT_EQ(Corvane::ReadFileText(stored.Path()), before);
}

TEST(StoredPlayersTest, ReadsWhatItCanAndNeverOverwritesABrokenFile) {
  TempFolder folder;
  StoredPlayers stored(folder.Path());
  Corvane::ReplaceFileContent(stored.Path(),
                              R"([1, {"PlayerHost": "10.0.0.9:8890"}, "x", {"PlayerName": "无地址"}])");
  auto read = stored.Read();
  ASSERT_EQ(read.Players.size(), 2u);
  EXPECT_EQ(read.Players[0].Name, "");
  EXPECT_EQ(read.Players[0].Host, "10.0.0.9:8890");
  EXPECT_TRUE(stored.Delete("", "10.0.0.9:8890"));  // a missing name counts as empty

  for (const char* broken : {"{\"PlayerName\": 1}", "[{\"PlayerName\": ", "\xEF\xBB\xBF[oops]"}) {
    Corvane::ReplaceFileContent(stored.Path(), broken);
    auto failed = stored.Read();
    EXPECT_TRUE(failed.Failure.has_value()) << broken;
    EXPECT_TRUE(failed.Players.empty());
    EXPECT_THROW(stored.Append("新", "10.0.0.1:8890"), std::exception);
    EXPECT_THROW(stored.Delete("新", "10.0.0.1:8890"), std::exception);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Corvane::ReadFileBytes(stored.Path()).data()),
                          Corvane::ReadFileBytes(stored.Path()).size()),
              broken);
  }

  Corvane::ReplaceFileContent(stored.Path(), "");
  EXPECT_TRUE(stored.Read().Players.empty());
  stored.Append("新", "10.0.0.1:8890");
  EXPECT_EQ(stored.Read().Players.size(), 1u);
}

TEST(StoredPlayersTest, TheAddDialogChecksItsInput) {
  struct Case {
    const char* Name;
    const char* Ip;
    std::optional<std::string> Refusal;
  };
  for (const auto& c :
       {Case{"客厅", "192.168.1.20", std::nullopt}, Case{" ", "10.0.0.1", std::nullopt},
        Case{"", "10.0.0.1", kIncompleteInputText}, Case{"客厅", "", kIncompleteInputText},
        Case{"客厅", "10.0.0.256", kBadAddressText}, Case{"客厅", "10.0.0", kBadAddressText}}) {
    EXPECT_EQ(CheckNewPlayer(c.Name, c.Ip), c.Refusal) << c.Name << "/" << c.Ip;
  }
  EXPECT_EQ(ManualHost("10.0.0.1"), "10.0.0.1:8890");
}

}  // namespace
}  // namespace Castwell::Model
