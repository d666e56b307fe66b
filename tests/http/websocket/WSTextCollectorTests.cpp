#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <corvane/http/websocket/WSTextCollector.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

namespace Corvane {
namespace {

struct Piece {
  WSDataType Opcode;
  std::string Text;
  bool FIN;
};

WSDataFrame FrameOf(const Piece& piece) {
  WSDataFrame frame;
  if (!piece.Text.empty()) AppendText(frame, piece.Text);
  frame.Opcode = piece.Opcode;
  frame.FIN = piece.FIN;
  return frame;
}

constexpr int32_t kLimit = 8;

std::shared_ptr<TcpClient> ConnectionWithLimit() {
  auto client = std::make_shared<TcpClient>();
  auto adapter = std::make_shared<NormalDataHandlingAdapter>();
  adapter->SetMaxPackageSize(kLimit);
  client->SetDataHandlingAdapter(adapter);
  return client;
}

TEST(WSTextCollectorTests, JoinsTextMessagesWithinTheLimit) {
  using T = WSDataType;
  struct Case {
    const char* Name;
    std::vector<Piece> Frames;
    std::vector<std::optional<std::string>> Results;  // one per frame
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {"whole", {{T::Text, "abc", true}}, {"abc"}},
      {"fragments",
       {{T::Text, "ab", false}, {T::Cont, "cd", false}, {T::Cont, "ef", true}},
       {none, none, "abcdef"}},
      {"control frames between",
       {{T::Text, "ab", false}, {T::Ping, "p", true}, {T::Cont, "cd", true}},
       {none, none, "abcd"}},
      {"binary message", {{T::Binary, "ab", false}, {T::Cont, "cd", true}}, {none, none}},
      {"limit exactly", {{T::Text, "abcd", false}, {T::Cont, "efgh", true}}, {none, "abcdefgh"}},
      {"over the limit, then the next",
       {{T::Text, "abcde", false}, {T::Cont, "fghi", false}, {T::Cont, "j", true}, {T::Text, "k", true}},
       {none, none, none, "k"}},
      {"a new text drops the unfinished one",
       {{T::Text, "ab", false}, {T::Text, "cd", false}, {T::Cont, "e", true}},
       {none, none, "cde"}},
  };
  for (const auto& c : cases) {
    WSTextCollector collector;
    auto client = ConnectionWithLimit();
    for (size_t i = 0; i < c.Frames.size(); ++i)
      EXPECT_EQ(collector.Collect(*client, FrameOf(c.Frames[i])), c.Results[i]) << c.Name << " frame " << i;
  }
}

TEST(WSTextCollectorTests, KeepsConnectionsApartAndForgets) {
  WSTextCollector collector;
  auto first = ConnectionWithLimit();
  auto second = ConnectionWithLimit();
  EXPECT_EQ(collector.Collect(*first, FrameOf({WSDataType::Text, "ab", false})), std::nullopt);
  EXPECT_EQ(collector.Collect(*second, FrameOf({WSDataType::Text, "xy", false})), std::nullopt);
  EXPECT_EQ(collector.Collect(*first, FrameOf({WSDataType::Cont, "c", true})), "abc");
  collector.Forget(*second);
  EXPECT_EQ(collector.Collect(*second, FrameOf({WSDataType::Cont, "z", true})), std::nullopt);
}

}  // namespace
}  // namespace Corvane
