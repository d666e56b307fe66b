#include <corvane/buffers/Version.h>
#include <corvane/buffers/serialization/FastBinaryFormatter.h>

#include <gtest/gtest.h>

#include <map>

using namespace Corvane;

namespace {

enum class Level : int32_t { A = 3 };
enum class Small : uint8_t { A = 3 };

struct OneProperty {
  int32_t A = 0;
  static void Describe(TypeBuilder<OneProperty>& type) {
    type.Name("OneProperty");
    type.Property(
        "A", [](const OneProperty& o) { return o.A; }, [](OneProperty& o, int32_t v) { o.A = v; });
  }
};

struct Tree {
  std::string Name;
  std::optional<int32_t> Weight;
  int8_t Tilt = 0;
  Level Kind = Level::A;
  DateTime Planted;
  std::vector<std::shared_ptr<Tree>> Children;
  std::map<std::string, int32_t> Tags;
  std::vector<uint8_t> Seed;
  static void Describe(TypeBuilder<Tree>& type) {
    type.Name("Tree");
    type.Field("Name", &Tree::Name);
    type.Field("Weight", &Tree::Weight);
    type.Field("Tilt", &Tree::Tilt);
    type.Field("Kind", &Tree::Kind);
    type.Field("Planted", &Tree::Planted);
    type.Field("Children", &Tree::Children);
    type.Field("Tags", &Tree::Tags);
    type.Field("Seed", &Tree::Seed);
  }
};

struct Partial {
  std::string Name = "kept";
  int32_t Extra = 42;
  static void Describe(TypeBuilder<Partial>& type) {
    type.Name("Partial");
    type.Field("Extra", &Partial::Extra);
    type.Field("Name", &Partial::Name);
  }
};

struct Nested {
  std::vector<Nested> Inner;
  static void Describe(TypeBuilder<Nested>& type) {
    type.Name("Nested");
    type.Field("Inner", &Nested::Inner);
  }
};

template <class T>
std::vector<uint8_t> Frame(const T& value) {
  ByteBlock block(64);
  FastBinaryFormatter::Serialize(block, value);
  return block.ToArray();
}

}  // namespace

TEST(FastBinary, FramesMatchTheWireForm) {
  using Bytes = std::vector<uint8_t>;
  EXPECT_EQ(Frame(std::optional<std::string>()), (Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(Frame(std::string()), (Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(Frame(int32_t{1}), (Bytes{1, 4, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Frame(std::string("hi")), (Bytes{1, 2, 0, 0, 0, 0x68, 0x69}));
  EXPECT_EQ(Frame(true), (Bytes{1, 1, 0, 0, 0, 1}));
  EXPECT_EQ(Frame(int8_t{-1}), (Bytes{1, 2, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(Frame(Level::A), (Bytes{1, 4, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(Frame(Small::A), (Bytes{1, 1, 0, 0, 0, 3}));
  EXPECT_EQ(Frame(std::vector<int32_t>{1, 2}),
            (Bytes{1, 0x14, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Frame(std::map<std::string, int32_t>{{"a", 1}}),
            (Bytes{1, 0x11, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x61, 4, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Frame(OneProperty{1}), (Bytes{1, 0x0A, 0, 0, 0, 1, 0x41, 4, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Frame(Version{1, 2, 3, 4}),
            (Bytes{1, 0x10, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(Frame(TimeSpan(99)), (Bytes{1, 0, 0, 0, 0}));
}

TEST(FastBinary, NestedRecordsRoundTrip) {
  Tree tree;
  tree.Name = "oak";
  tree.Weight = 7;
  tree.Tilt = -3;
  tree.Planted = DateTime{123456789, DateTimeKind::Utc};
  tree.Tags = {{"", 1}, {"b", 2}};
  tree.Seed = {9, 8};
  auto child = std::make_shared<Tree>();
  child->Name = "leaf";
  tree.Children = {child, nullptr};

  Tree back = FastBinaryFormatter::Deserialize<Tree>(Frame(tree));
  EXPECT_EQ(back.Name, "oak");
  EXPECT_EQ(back.Weight, 7);
  EXPECT_EQ(back.Tilt, -3);
  EXPECT_EQ(back.Planted.Ticks, 123456789);
  EXPECT_EQ(back.Planted.Kind, DateTimeKind::Unspecified);
  EXPECT_EQ(back.Tags, tree.Tags);  // the empty text key survives
  EXPECT_EQ(back.Seed, tree.Seed);
  ASSERT_EQ(back.Children.size(), 2u);
  EXPECT_EQ(back.Children[0]->Name, "leaf");
  EXPECT_EQ(back.Children[0]->Weight, std::nullopt);
  EXPECT_EQ(back.Children[1], nullptr);
}

TEST(FastBinary, UnknownMembersAreSkippedAndMissingOnesKeepTheirValues) {
  Tree tree;
  tree.Name = "oak";
  Partial partial = FastBinaryFormatter::Deserialize<Partial>(Frame(tree));
  EXPECT_EQ(partial.Name, "oak");
  EXPECT_EQ(partial.Extra, 42);
}

TEST(FastBinary, HostileInputFailsWithoutReadingPastItsParent) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    Bytes data;
  };
  std::vector<Case> cases = {
      {"bad marker", {0, 4, 0, 0, 0, 1, 0, 0, 0}},
      {"cut length", {1, 4, 0}},
      {"negative length", {1, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"payload past the frame", {1, 8, 0, 0, 0, 1, 0, 0, 0}},
      {"short fixed width", {1, 2, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_ANY_THROW(FastBinaryFormatter::Deserialize<int32_t>(c.data)) << c.name;
  }
  // A count that asks for far more elements than the payload could hold.
  Bytes hugeList{1, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_THROW(FastBinaryFormatter::Deserialize<std::vector<int32_t>>(hugeList), FormatException);
  // A member whose value claims more bytes than its object holds.
  Bytes member{1, 0x0A, 0, 0, 0, 1, 0x41, 0x40, 0, 0, 0, 1, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_THROW(FastBinaryFormatter::Deserialize<OneProperty>(member), FormatException);
}

TEST(FastBinary, DeepNestingFailsInBothDirections) {
  Nested root;
  Nested* at = &root;
  for (int i = 0; i < FastBinaryFormatter::kMaxDepth; ++i) {
    at->Inner.emplace_back();
    at = &at->Inner.back();
  }
  ByteBlock block(64);
  EXPECT_THROW(FastBinaryFormatter::Serialize(block, root), FormatException);

  // Hand-built: objects that each hold a one-element list of the next.
  std::vector<uint8_t> payload;
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> list{1, 0, 0, 0};
    auto inner = static_cast<uint32_t>(payload.size());
    for (int b = 0; b < 4; ++b) list.push_back(static_cast<uint8_t>(inner >> (8 * b)));
    list.insert(list.end(), payload.begin(), payload.end());
    std::vector<uint8_t> object{5, 'I', 'n', 'n', 'e', 'r'};
    auto size = static_cast<uint32_t>(list.size());
    for (int b = 0; b < 4; ++b) object.push_back(static_cast<uint8_t>(size >> (8 * b)));
    object.insert(object.end(), list.begin(), list.end());
    payload = object;
  }
  std::vector<uint8_t> frame{1};
  auto size = static_cast<uint32_t>(payload.size());
  for (int b = 0; b < 4; ++b) frame.push_back(static_cast<uint8_t>(size >> (8 * b)));
  frame.insert(frame.end(), payload.begin(), payload.end());
  EXPECT_THROW(FastBinaryFormatter::Deserialize<Nested>(frame), FormatException);
}

namespace {

struct Tagged {
  int32_t Value = 0;
  static void Describe(TypeBuilder<Tagged>& type);
};

class MiscountingConverter final : public FastBinaryConverter<Tagged> {
 public:
  Tagged Read(std::span<const uint8_t> payload) const override {
    return Tagged{static_cast<int32_t>(payload.size())};
  }
  int32_t Write(ByteBlock& block, const Tagged& value) const override {
    block.Write(value.Value);
    return 3;  // wrote four
  }
};

void Tagged::Describe(TypeBuilder<Tagged>& type) {
  type.Name("Tagged").With(FastConverterAttribute(std::make_shared<const MiscountingConverter>()));
}

}  // namespace

TEST(FastBinary, AConverterThatMiscountsItsBytesFailsTheWrite) {
  ByteBlock block(64);
  EXPECT_THROW(FastBinaryFormatter::Serialize(block, Tagged{1}), InvalidOperationException);
}
