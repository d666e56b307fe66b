#include <gtest/gtest.h>

#include <app/views/model/Tools.h>

namespace Castwell::Tools {
namespace {

TEST(ToolsTest, IsIPAcceptsFourPartsUpTo255WithLeadingZeros) {
  struct Case {
    const char* Text;
    bool Expected;
  };
  for (const auto& c : {Case{"192.168.1.10", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true},
                        Case{"192.168.001.010", true}, Case{"192.168.1.256", false}, Case{"192.168.1", false},
                        Case{"192.168.1.300", false}, Case{"1.2.3.4.5", false}, Case{"1.2.3.4\n", false},
                        Case{" 1.2.3.4", false}, Case{"1.2.3.0004", false}, Case{"", false},
                        Case{"a.b.c.d", false}, Case{"1..2.3", false}}) {
    EXPECT_EQ(IsIP(c.Text), c.Expected) << c.Text;
  }
}

TEST(ToolsTest, DecimalIPHostReadsLeadingZerosAsDecimal) {
  EXPECT_EQ(DecimalIPHost("192.168.001.010:8890"), "192.168.1.10:8890");
  EXPECT_EQ(DecimalIPHost("010.000.000.001"), "10.0.0.1");
  EXPECT_EQ(DecimalIPHost("player.local:8890"), "player.local:8890");
}

TEST(ToolsTest, FormatAssetPathCleansSlashesAndSpace) {
  EXPECT_EQ(FormatAssetPath("  D:\\\\Media\\clips\\intro.mp4 "), "D:/Media/clips/intro.mp4");
  EXPECT_EQ(FormatAssetPath("a///b"), "a//b");
  EXPECT_EQ(FormatAssetPath("a////b"), "a//b");
  EXPECT_EQ(FormatAssetPath("a/////b"), "a/b");
  EXPECT_EQ(FormatAssetPath("rtsp://cam/1"), "rtsp:/cam/1");
  EXPECT_EQ(FileNameOf(FormatAssetPath("C:\\media\\poster.jpg")), "poster.jpg");
  EXPECT_EQ(FileNameOf("intro.mp4"), "intro.mp4");
}

TEST(ToolsTest, ImageAndStreamTestsAreCaseSensitive) {
  EXPECT_TRUE(IsImg("/sdcard/DCIM/a.JPEG"));
  EXPECT_TRUE(IsImg("poster.png"));
  EXPECT_FALSE(IsImg("/sdcard/DCIM/a.Jpg"));
  EXPECT_FALSE(IsImg("clip.mp4"));
  EXPECT_TRUE(IsStream("rtsp://camera/live"));
  EXPECT_TRUE(IsStream("http://host/a.m3u8"));
  EXPECT_FALSE(IsStream("RTSP://camera/live"));
  EXPECT_FALSE(IsStream("https://host/a.m3u8"));
  EXPECT_FALSE(IsStream("#Path=/sdcard/a.mp4"));
}

}  // namespace
}  // namespace Castwell::Tools
