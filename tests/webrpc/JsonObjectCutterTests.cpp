#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>

namespace Corvane::Testing {
namespace {

std::vector<std::string> FeedInPieces(JsonObjectCutter& cutter, const std::string& stream, size_t piece) {
  std::vector<std::string> texts;
  for (size_t at = 0; at < stream.size(); at += piece) {
    std::string part = stream.substr(at, piece);
    for (auto& text : cutter.Feed({reinterpret_cast<const uint8_t*>(part.data()), part.size()}))
      texts.push_back(std::move(text));
  }
  return texts;
}

TEST(JsonObjectCutter, CutsJoinedAndSplitObjectsAtEveryBoundary) {
  const std::vector<std::string> objects{
      R"({"a":1})",
      R"({"s":"} { \" \\","n":{"m":[1,{"x":"]"}]}})",
      R"({"u":"\u00e9 文"})",
  };
  std::string stream = objects[0] + "\r\n" + objects[1] + objects[2] + " ";
  for (size_t piece = 1; piece <= stream.size(); ++piece) {
    JsonObjectCutter cutter(1024);
    EXPECT_EQ(FeedInPieces(cutter, stream, piece), objects) << "pieces of " << piece;
    EXPECT_FALSE(cutter.Pending());
  }
}

TEST(JsonObjectCutter, HandsOnWhatIsNoObjectAndDropsWhatIsTooLong) {
  JsonObjectCutter cutter(16);
  EXPECT_EQ(FeedInPieces(cutter, "  plain text {", 100), std::vector<std::string>{"plain text {"});
  EXPECT_TRUE(FeedInPieces(cutter, R"({"long":"0123456789abcdef"})", 5).empty());
  EXPECT_FALSE(cutter.Pending());
  EXPECT_EQ(FeedInPieces(cutter, R"({"a":1})", 100), std::vector<std::string>{R"({"a":1})"});

  auto whole = JsonObjectCutter::Cut(nullptr, {reinterpret_cast<const uint8_t*>("{\"a\""), 4});
  EXPECT_FALSE(whole.Streamed);
  EXPECT_EQ(whole.Items, std::vector<std::string>{"{\"a\""});
}

}  // namespace
}  // namespace Corvane::Testing
