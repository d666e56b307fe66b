// Reading enumeration values from text through their described names.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvane/http/helpers/HttpExtensions.h>

namespace Corvane {
namespace {

// Runs GetEnum over two small enumerations, one stored in an unsigned byte and one in a signed
// 16-bit integer, so that range and sign are tested on both kinds. The Describe overloads supply
// the names the text is matched against.
enum class Method : uint8_t { Get = 1, Post = 2 };

void Describe(TypeBuilder<Method>& type) {
  type.Name("Method").Enumerator("Get", Method::Get).Enumerator("Post", Method::Post);
}

enum class Offset : int16_t { Back = -1, Ahead = 1 };

void Describe(TypeBuilder<Offset>& type) {
  type.Name("Offset").Enumerator("Back", Offset::Back).Enumerator("Ahead", Offset::Ahead);
}

TEST(GetEnum, TakesDeclaredNamesInTheirCaseAndNumbersThatFitTheUnderlyingType) {
  struct Case {
    std::string Text;
    std::optional<int> Value;  // none: refused
  };
  const std::vector<Case> cases = {
      {"Get", 1},
      {"Post", 2},
      {" Post\t", 2},  // blanks around the text do not count
      {"get", std::nullopt},
      {"POST", std::nullopt},
      {"Put", std::nullopt},
      {"2", 2},
      {"+1", 1},
      {"7", 7},  // a number need not name a member
      {"255", 255},
      {"256", std::nullopt},
      {"-1", std::nullopt},  // one byte, unsigned
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"1x", std::nullopt},
      {"1 2", std::nullopt},
      {"0x1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.Text + "'");
    // Starts at Post, which is 2, because the check below expects 2 after a refusal: "256" must
    // return false and leave 2 here. For "Post" and "2" only the returned flag shows that the text
    // was read.
    Method result = Method::Post;
    const bool read = GetEnum(c.Text, result);
    EXPECT_EQ(read, c.Value.has_value());
    EXPECT_EQ(static_cast<int>(result), c.Value.value_or(2)) << "a refused text leaves the result";
  }
  Offset offset = Offset::Ahead;
  EXPECT_TRUE(GetEnum("Back", offset));
  EXPECT_EQ(offset, Offset::Back);
  // Names no member, but lies within -32768 to 32767.
  EXPECT_TRUE(GetEnum("-300", offset));
  EXPECT_EQ(static_cast<int>(offset), -300);
  // Above 32767, the largest int16_t.
  EXPECT_FALSE(GetEnum("40000", offset));
}

}  // namespace
}  // namespace Corvane
