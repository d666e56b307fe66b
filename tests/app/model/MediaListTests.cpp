#include <gtest/gtest.h>

#include <app/views/model/MediaList.h>

namespace Castwell::Model {
namespace {

using nlohmann::ordered_json;

ordered_json Document() {
  return ordered_json::parse(R"({"PlayerInfo": {}, "MediaInfoList": [
    {"Id": 7, "FilePath": "D:\\media\\a.mp4", "MediaType": 0, "IsDefaultPlay": true, "Parameter": ""},
    {"Id": 8, "FilePath": "capture:0", "MediaType": 3, "IsDefaultPlay": false, "Parameter": "device=0"},
    {"Id": 9, "Parameter": "no path"}]})");
}

std::vector<std::string> Paths(const ordered_json& document) {
  std::vector<std::string> paths;
  for (const auto& entry : document["MediaInfoList"]) paths.push_back(entry.value("FilePath", "-"));
  return paths;
}

TEST(MediaListTest, GivesEveryEntryARowAndWritesThemBackInRowOrder) {
  auto document = Document();
  MediaList media;
  ASSERT_TRUE(media.Load(document));
  ASSERT_EQ(media.Count(), 3u);
  EXPECT_EQ(media.At(0).FileName(), "a.mp4");
  EXPECT_TRUE(media.At(0).IsDefaultPlay());
  EXPECT_EQ(media.At(2).FileName(), "");  // no "FilePath": shown empty, not dropped
  EXPECT_EQ(media.At(2).Parameter(), "no path");

  media.Move(2, 0);
  media.Move(1, 2);
  auto kept = media.At(1).Key;
  media.Save(media.BeginEdit(kept));  // a save after a drag keeps the new order
  media.WriteTo(document);
  EXPECT_EQ(Paths(document), (std::vector<std::string>{"-", "capture:0", "D:\\media\\a.mp4"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(document["MediaInfoList"][i]["Id"], i + 1);
  EXPECT_EQ(document["MediaInfoList"][2].dump(),
            R"({"Id":3,"FilePath":"D:\\media\\a.mp4","MediaType":0,"IsDefaultPlay":true,"Parameter":""})");
}

TEST(MediaListTest, DecidesTheMediaTypeOnlyWhenTheFileIsNew) {
  auto document = Document();
  MediaList media;
  media.Load(document);

  auto capture = media.BeginEdit(media.At(1).Key);
  capture.Parameter = "device=1";
  media.Save(capture);
  EXPECT_EQ(media.At(1).Value["MediaType"], 3);  // an edit of the parameter keeps Capture

  auto noType = media.BeginEdit(media.At(2).Key);
  noType.FilePath = "rtsp://camera/live";
  media.Save(noType);
  EXPECT_EQ(media.At(2).Value["MediaType"], 2);

  struct Case {
    const char* Picked;
    int Type;
  };
  for (const auto& c :
       {Case{"/sdcard/DCIM/a.JPG", 1}, Case{"/sdcard/DCIM/a.Jpg", 0}, Case{"/sdcard/a.mp4", 0}}) {
    auto edit = media.BeginEdit();
    edit.Pick(c.Picked);
    EXPECT_TRUE(media.Save(edit));
    const auto& added = media.At(media.Count() - 1).Value;
    EXPECT_EQ(added["MediaType"], c.Type) << c.Picked;
    EXPECT_EQ(added["FilePath"], std::string("#Path=") + c.Picked);
  }
  EXPECT_EQ(media.At(media.Count() - 1).Value.dump(),
            R"({"FilePath":"#Path=/sdcard/a.mp4","MediaType":0,"IsDefaultPlay":false,"Parameter":""})");

  auto picked = media.BeginEdit(media.At(1).Key);
  picked.Pick("/sdcard/poster.png");
  EXPECT_EQ(picked.Display, "poster.png");
  media.Save(picked);
  EXPECT_EQ(media.At(1).Value["MediaType"], 1);  // a newly picked file decides anew
}

TEST(MediaListTest, SavingADefaultClearsEveryOtherFlag) {
  MediaList media;
  media.Load(Document());
  auto edit = media.BeginEdit(media.At(1).Key);
  edit.IsDefaultPlay = true;
  media.Save(edit);
  EXPECT_FALSE(media.At(0).IsDefaultPlay());
  EXPECT_TRUE(media.At(1).IsDefaultPlay());
  EXPECT_EQ(media.At(2).Value["IsDefaultPlay"], false);  // the key is added where missing

  auto notDefault = media.BeginEdit(media.At(2).Key);
  media.Save(notDefault);
  EXPECT_TRUE(media.At(1).IsDefaultPlay());
}

TEST(MediaListTest, DeletingQueuesOnlyPlayerFiles) {
  auto document = ordered_json::parse(R"({"MediaInfoList": [{"FilePath": "b.mp4"}, {"FilePath": "b.mp4"},
      {"FilePath": "#Path=/sdcard/c.mp4"}, {"FilePath": ""}, {"FilePath": "rtsp://cam/1"}]})");
  MediaList media;
  media.Load(document);
  while (media.Count() > 0) EXPECT_TRUE(media.Delete(media.At(0).Key));
  EXPECT_EQ(media.PendingDeletions(), (std::vector<std::string>{"b.mp4", "b.mp4", "rtsp://cam/1"}));
  EXPECT_FALSE(media.Delete(12345));
  media.WriteTo(document);
  EXPECT_TRUE(document["MediaInfoList"].empty());
  media.Load(document);
  EXPECT_TRUE(media.PendingDeletions().empty());
}

TEST(MediaListTest, ADocumentWithoutAListGetsOneAtTheFirstSave) {
  auto document = ordered_json::parse(R"({"PlayerInfo": {}})");
  MediaList media;
  EXPECT_FALSE(media.Load(document));
  media.WriteTo(document);
  EXPECT_FALSE(document.contains("MediaInfoList"));

  auto edit = media.BeginEdit();
  edit.FilePath = "";
  media.Save(edit);
  media.WriteTo(document);
  ASSERT_EQ(document["MediaInfoList"].size(), 1u);
  EXPECT_EQ(document["MediaInfoList"][0]["Id"], 1);
}

TEST(MediaListTest, LeavingTheEditorWithoutSavingChangesNothing) {
  MediaList media;
  media.Load(Document());
  auto before = media.At(0).Value;
  auto edit = media.BeginEdit(media.At(0).Key);
  edit.Pick("/sdcard/other.mp4");
  EXPECT_EQ(media.At(0).Value, before);
  EXPECT_EQ(edit.Display, "other.mp4");
}

}  // namespace
}  // namespace Castwell::Model
