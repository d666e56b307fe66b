/*
 * Checks the XML that XmlFormatter writes and reads for types described through TypeBuilder, and
 * the SerializeConvert and WriteObject/ReadObject calls built on top of it. Each sample type
 * registers its element name and members in Describe, and the tests compare exact text, round
 * trips or the exception for input that must be refused. File tests write under the temporary
 * directory and remove what they created.
 */
#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/buffers/serialization/XmlFormatter.h>
#include <corvane/buffers/values/Guid.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>

using namespace Corvane;

namespace {

enum class Mode : uint8_t { Off = 0, On = 1 };
// An enum cannot hold a static member function, so its description is a free function in the same
// namespace. State is then written by enumerator name, as On, not as 1.
void Describe(TypeBuilder<Mode>& type) {
  type.Name("Mode").Enumerator("Off", Mode::Off).Enumerator("On", Mode::On);
}

struct Spot {
  int32_t X = 0;
  int32_t Y = 0;
  static void Describe(TypeBuilder<Spot>& type) {
    type.Name("Spot").ValueType();
    type.Field("X", &Spot::X);
    type.Field("Y", &Spot::Y);
  }
};

struct Card {
  int32_t Id = 0;
  std::string Title;
  std::optional<std::string> Note;
  std::vector<int32_t> Scores;
  Spot Where;
  Mode State = Mode::Off;
  std::map<std::string, bool> Flags;
  int32_t hidden = 0;
  static void Describe(TypeBuilder<Card>& type) {
    type.Name("Card").Namespace("Demo");
    type.Field("Id", &Card::Id);
    type.Field("Title", &Card::Title);
    type.Field("Note", &Card::Note);
    type.Field("Scores", &Card::Scores);
    type.Field("Where", &Card::Where);
    type.Field("State", &Card::State);
    type.Field("Flags", &Card::Flags);
    // The formatter reaches hidden through this getter and setter pair, so the element is called
    // Hidden after the property and not after the field.
    type.Property(
        "Hidden", [](const Card& c) { return c.hidden; }, [](Card& c, int32_t v) { c.hidden = v; });
    // With a getter and no setter, Size could not be restored on reading; the expected text in the
    // first test has no Size element.
    type.Property("Size", [](const Card& c) { return static_cast<int32_t>(c.Scores.size()); });
  }
};

// Holds one member for each kind of value that has to survive a round trip, including nested
// lists, maps, a fixed array, boxed Values and a shared pointer. A member left out of Describe
// would not be covered.
struct Everything {
  std::string Text;
  std::string Blank;
  std::string Empty;
  char16_t Letter = 0;
  double Real = 0;
  float Small = 0;
  uint64_t Big = 0;
  int8_t Tiny = 0;
  bool Yes = false;
  DateTime When;
  TimeSpan Span{};
  std::vector<uint8_t> Blob;
  Guid Id;
  std::vector<std::optional<std::string>> Maybe;
  std::vector<std::vector<int32_t>> Grid;
  std::map<int32_t, std::string> Names;
  std::array<int16_t, 2> Pair{};
  Value Number;
  Value Word;
  std::shared_ptr<Card> Inner;
  static void Describe(TypeBuilder<Everything>& type) {
    type.Name("Everything");
    type.Field("Text", &Everything::Text);
    type.Field("Blank", &Everything::Blank);
    type.Field("Empty", &Everything::Empty);
    type.Field("Letter", &Everything::Letter);
    type.Field("Real", &Everything::Real);
    type.Field("Small", &Everything::Small);
    type.Field("Big", &Everything::Big);
    type.Field("Tiny", &Everything::Tiny);
    type.Field("Yes", &Everything::Yes);
    type.Field("When", &Everything::When);
    type.Field("Span", &Everything::Span);
    type.Field("Blob", &Everything::Blob);
    type.Field("Id", &Everything::Id);
    type.Field("Maybe", &Everything::Maybe);
    type.Field("Grid", &Everything::Grid);
    type.Field("Names", &Everything::Names);
    type.Field("Pair", &Everything::Pair);
    type.Field("Number", &Everything::Number);
    type.Field("Word", &Everything::Word);
    type.Field("Inner", &Everything::Inner);
  }
};

// Points to its own type, so it can form a cycle or nest to any depth.
struct Chain {
  std::shared_ptr<Chain> Next;
  static void Describe(TypeBuilder<Chain>& type) {
    type.Name("Chain");
    type.Field("Next", &Chain::Next);
  }
};

struct BadName {
  int32_t Value = 0;
  static void Describe(TypeBuilder<BadName>& type) {
    type.Name("BadName");
    // An XML name cannot start with a digit, so this member has no valid element name.
    type.Field("1st", &BadName::Value);
  }
};

std::filesystem::path TempFile(const std::string& name) {
  // The process id keeps test processes running at the same time from sharing a file.
  return std::filesystem::temp_directory_path() / ("corvane-xml-" + std::to_string(::getpid()) + "-" + name);
}

std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are on disk, so the text can be compared exactly.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Xml, RootIsNamedAfterTheTypeWithOneChildPerMember) {
  Card card;
  card.Id = 7;
  card.Title = "a<b&c";
  card.Scores = {1, 2};
  card.Where = {3, 4};
  card.State = Mode::On;
  card.Flags = {{"k", true}};
  card.hidden = 9;
  // Elements come in the order of the Describe calls. Note is nullopt and gets no element at all,
  // and each map entry becomes an Item with a Key and a Value.
  EXPECT_EQ(XmlFormatter::Serialize(card),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Card xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
            "  <Id>7</Id>\n"
            "  <Title>a&lt;b&amp;c</Title>\n"
            "  <Scores>\n"
            "    <int>1</int>\n"
            "    <int>2</int>\n"
            "  </Scores>\n"
            "  <Where>\n"
            "    <X>3</X>\n"
            "    <Y>4</Y>\n"
            "  </Where>\n"
            "  <State>On</State>\n"
            "  <Flags>\n"
            "    <Item>\n"
            "      <Key>k</Key>\n"
            "      <Value>true</Value>\n"
            "    </Item>\n"
            "  </Flags>\n"
            "  <Hidden>9</Hidden>\n"
            "</Card>\n");
  EXPECT_EQ(XmlFormatter::ElementName(TypeOf<std::vector<std::string>>()), "ArrayOfString");
  EXPECT_EQ(XmlFormatter::ElementName(TypeOf<std::vector<Card>>()), "ArrayOfCard");
  EXPECT_EQ((XmlFormatter::ElementName(TypeOf<std::tuple<int32_t, std::string>>())), "ValueTupleOfIntString");
  // The declaration is 38 characters plus a newline, so substr(39) starts at the root element.
  EXPECT_EQ(XmlFormatter::Serialize(int32_t{5}).substr(39),
            "<int xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">5</int>\n");
}

TEST(Xml, EveryKindReadsBackAsWritten) {
  Everything all;
  // Each part needs care: markup characters must be escaped, a plain \r would be turned into \n by
  // an XML parser, and \x01 is not allowed in XML 1.0 even as a character reference.
  all.Text = "<tag a=\"1\"> & 'x'\r\n\t\x01 中文";
  // Text made of spaces alone looks like indentation, so it is easily lost on reading.
  all.Blank = "   ";
  all.Letter = u'\x02';
  all.Real = -1e-300;
  // NaN is not equal to itself, which is why the check below uses isnan and not EXPECT_EQ.
  all.Small = NAN;
  all.Big = UINT64_MAX;
  all.Tiny = -128;
  all.Yes = true;
  all.When = DateTime{DateTime::kUnixEpochTicks + 12345678, DateTimeKind::Utc};
  all.Span = TimeSpan(-987654321);
  all.Blob = {0, 1, 255};
  all.Id = Guid::NewGuid();
  // A missing string and an empty one must stay apart, so the list needs three items back, with
  // only the middle one absent.
  all.Maybe = {"a", std::nullopt, ""};
  all.Grid = {{1}, {}, {2, 3}};
  all.Names = {{-1, "minus"}, {2, "two"}};
  all.Pair = {-1, 1};
  // The declared type Value does not tell what is inside, so the text has to carry the type for
  // the double and the string to come back as such.
  all.Number = Value(2.5);
  all.Word = Value(std::string("w"));
  all.Inner = std::make_shared<Card>();
  all.Inner->Note = "note";

  Everything back = XmlFormatter::Deserialize<Everything>(XmlFormatter::Serialize(all));
  EXPECT_EQ(back.Text, all.Text);
  EXPECT_EQ(back.Blank, "   ");
  EXPECT_EQ(back.Empty, "");
  EXPECT_EQ(back.Letter, u'\x02');
  EXPECT_EQ(back.Real, -1e-300);
  EXPECT_TRUE(std::isnan(back.Small));
  EXPECT_EQ(back.Big, UINT64_MAX);
  EXPECT_EQ(back.Tiny, -128);
  EXPECT_TRUE(back.Yes);
  EXPECT_EQ(back.When.Ticks, all.When.Ticks);
  EXPECT_EQ(back.When.Kind, DateTimeKind::Utc);
  EXPECT_EQ(back.Span, all.Span);
  EXPECT_EQ(back.Blob, all.Blob);
  EXPECT_EQ(back.Id, all.Id);
  EXPECT_EQ(back.Maybe, all.Maybe);
  EXPECT_EQ(back.Grid, all.Grid);
  EXPECT_EQ(back.Names, all.Names);
  EXPECT_EQ(back.Pair, all.Pair);
  EXPECT_EQ(back.Number.As<double>(), 2.5);
  EXPECT_EQ(back.Word.As<std::string>(), "w");
  ASSERT_NE(back.Inner, nullptr);
  EXPECT_EQ(back.Inner->Note, "note");

  // Unknown elements are skipped and missing ones keep their values; a Value root holds the
  // simple type it is named after.
  Card partial = XmlFormatter::Deserialize<Card>("<Card><Other><Id>1</Id></Other><Title> t </Title></Card>");
  // The Id inside Other belongs to the skipped element and must not reach Card::Id, which keeps
  // its 0.
  EXPECT_EQ(partial.Id, 0);
  EXPECT_EQ(partial.Title, " t ");
  EXPECT_EQ(XmlFormatter::Deserialize<Value>(XmlFormatter::Serialize(Value(int64_t{-5}))).As<int64_t>(), -5);
}

TEST(Xml, RefusesWhatItCannotWriteOrRead) {
  EXPECT_THROW(XmlFormatter::Serialize(std::shared_ptr<Card>()), ArgumentNullException);
  // The explicit length 3 keeps the NUL inside the string; without it the constructor would stop
  // after "a". Unlike \x01 in the round trip above, NUL is refused.
  EXPECT_THROW(XmlFormatter::Serialize(std::string("a\0b", 3)), FormatException);
  EXPECT_THROW(XmlFormatter::Serialize(BadName{}), NotSupportedException);
  Everything boxed;
  // Card can be written as a root or a member, but not when boxed in a Value.
  boxed.Number = Value(Card{});
  EXPECT_THROW(XmlFormatter::Serialize(boxed), NotSupportedException);
  auto cycle = std::make_shared<Chain>();
  cycle->Next = cycle;
  EXPECT_THROW(XmlFormatter::Serialize(*cycle), FormatException);
  // The object owns itself through Next, so without this reset it would never be freed.
  cycle->Next.reset();

  // 3000000000 is above the int32 limit of 2147483647, and the last sample gives three items to
  // Pair, which has two slots.
  const char* bad[] = {
      "<Spot><X>1</X>",                                                     // malformed
      "<Other><X>1</X></Other>",                                            // another type's root
      "<Spot><X>one</X></Spot>",                                            // not a number
      "<Spot><X>3000000000</X></Spot>",                                     // out of range
      "<Everything><Number xsi:type=\"xsd:Card\">1</Number></Everything>",  // a type by name
      "<Everything><Pair><short>1</short><short>2</short><short>3</short></Pair></Everything>",
  };
  for (const char* xml : bad) {
    // The target type follows the opening tag; the Other sample is read as Spot, which makes its
    // root the wrong one.
    const TypeInfo& type =
        std::string_view(xml).starts_with("<Everything") ? TypeOf<Everything>() : TypeOf<Spot>();
    EXPECT_THROW(XmlFormatter::Deserialize(xml, type), FormatException) << xml;
  }
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<Next>";
  EXPECT_THROW(XmlFormatter::Deserialize<Chain>("<Chain>" + deep), FormatException);
  // The first text also lacks its end tags, so it could fail for that reason alone. This one is
  // well formed, which leaves the 200 levels of nesting as the reason for the refusal.
  std::string closed = "<Chain>" + deep;
  for (int i = 0; i < 200; ++i) closed += "</Next>";
  EXPECT_THROW(XmlFormatter::Deserialize<Chain>(closed + "</Chain>"), FormatException);
}

TEST(Xml, FrontDoorFramesBlocksAndReplacesFilesWhole) {
  ByteBlock block(256);
  WriteObject(block, Spot{1, 2}, SerializationType::Xml);
  // Writing leaves the position behind the frame, so the block must be rewound before reading.
  block.SeekToStart();
  Spot spot = ReadObject<Spot>(block, SerializationType::Xml);
  EXPECT_EQ(spot.X, 1);
  EXPECT_EQ(spot.Y, 2);
  EXPECT_EQ(
      SerializeConvert::XmlDeserializeFromBytes<Spot>(SerializeConvert::XmlSerializeToBytes(Spot{5, 6})).Y,
      6);
  // Nothing in the frame names its serializer: read with another one, it fails there.
  ByteBlock json(256);
  WriteObject(json, Spot{1, 2}, SerializationType::Json);
  json.SeekToStart();
  EXPECT_THROW(ReadObject<Spot>(json, SerializationType::Xml), FormatException);

  auto path = TempFile("spot.xml");
  // The old content is longer than the new document, so any of it left behind would show in the
  // comparison. The temporary stream is closed at the end of the statement, before the file is
  // replaced.
  std::ofstream(path) << std::string(4000, 'x');
  SerializeConvert::XmlSerializeToFile(Spot{7, 8}, path);
  EXPECT_EQ(FileText(path), XmlFormatter::Serialize(Spot{7, 8}));
  EXPECT_EQ(SerializeConvert::XmlDeserializeFromFile<Spot>(path).X, 7);
  // A value that cannot be written leaves the old file.
  EXPECT_THROW(SerializeConvert::XmlSerializeToFile(std::string("\0", 1), path), FormatException);
  EXPECT_EQ(SerializeConvert::XmlDeserializeFromFile<Spot>(path).X, 7);
  std::filesystem::remove(path);
  EXPECT_THROW(SerializeConvert::XmlDeserializeFromFile<Spot>(path), std::filesystem::filesystem_error);
}
