/*
 * Checks the system binary format from both sides: the formatter's output against hand-laid bytes,
 * and its reader against its own output, streams built by the Records helper and damaged input. A
 * stream is a header naming the root object's id, then records that may refer to one another by
 * id, then an end record. The described types supply the member names and types that records are
 * matched against. The last test runs the same format through the SerializeConvert and WriteObject
 * calls for blocks, streams and files.
 */
#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/buffers/serialization/SystemBinaryFormatter.h>

#include <gtest/gtest.h>

#include "core/ExceptionSupport.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Shade : int16_t { Dark = -1, Light = 1 };
// An enum cannot hold a static member, so its description is a free function beside it. The
// negative enumerator makes the round trip keep the sign of the int16_t.
void Describe(TypeBuilder<Shade>& type) {
  type.Name("Shade").Namespace("Demo").Enumerator("Dark", Shade::Dark).Enumerator("Light", Shade::Light);
}

struct Person {
  std::string Name;
  int32_t Age = 0;
  static void Describe(TypeBuilder<Person>& type) {
    type.Name("Person").Namespace("Demo");
    type.Field("Name", &Person::Name);
    type.Field("Age", &Person::Age);
  }
};

// Gathers many member shapes in one object: nullable, shared, nested, boxed, fixed-size and plain.
// A new kind of member needs a field here, a line in Describe, and a value and check in the
// round-trip test.
struct Team {
  std::vector<Person> Members;
  std::optional<int64_t> Budget;
  std::shared_ptr<Person> Lead;
  Shade Color = Shade::Light;
  std::vector<std::optional<std::string>> Notes;
  std::vector<std::vector<double>> Grid;
  std::vector<uint8_t> Logo;
  std::array<char16_t, 2> Initials{};
  DateTime Founded;
  TimeSpan Age{};
  Value Tag;
  bool Active = false;
  uint64_t Big = 0;
  int8_t Tilt = 0;
  float Ratio = 0;
  std::string title;
  static void Describe(TypeBuilder<Team>& type) {
    type.Name("Team").Namespace("Demo").With(SystemBinaryNameAttribute("Demo.Team", "DemoLib"));
    type.Field("Members", &Team::Members);
    type.Field("Budget", &Team::Budget);
    type.Field("Lead", &Team::Lead);
    type.Field("Color", &Team::Color);
    type.Field("Notes", &Team::Notes);
    type.Field("Grid", &Team::Grid);
    type.Field("Logo", &Team::Logo);
    type.Field("Initials", &Team::Initials);
    type.Field("Founded", &Team::Founded);
    type.Field("Age", &Team::Age);
    type.Field("Tag", &Team::Tag);
    type.Field("Active", &Team::Active);
    type.Field("Big", &Team::Big);
    type.Field("Tilt", &Team::Tilt);
    type.Field("Ratio", &Team::Ratio);
    // This member goes through a getter and a setter instead of a member pointer, so the round
    // trip covers that path as well.
    type.Property(
        "Title", [](const Team& t) { return t.title; },
        [](Team& t, std::string v) { t.title = std::move(v); });
  }
};

// Shares the "Name" member with Person but not the type name, so a refusal to read one as the
// other must come from the name.
struct Other {
  std::string Name;
  static void Describe(TypeBuilder<Other>& type) {
    type.Name("Other").Namespace("Demo");
    type.Field("Name", &Other::Name);
  }
};

// Can point at itself, which lets the tests build endless nesting both in a stream and in memory.
struct Chain {
  std::shared_ptr<Chain> Next;
  static void Describe(TypeBuilder<Chain>& type) {
    type.Name("Chain");
    type.Field("Next", &Chain::Next);
  }
};

// Builds streams by hand, as another writer of the format would.
class Records {
 public:
  Records& Byte(uint8_t value) {
    m_bytes.push_back(value);
    return *this;
  }
  // Writes the low byte first: 1000 becomes E8 03 00 00. Converting to unsigned first makes the
  // shifts of a negative value plain bit moves, so -1 gives four FF bytes.
  Records& Int32(int32_t value) {
    for (int i = 0; i < 4; ++i)
      m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  // Uses a single length byte, which is enough for the longest text here, 100 characters.
  Records& Text(std::string_view text) {
    Byte(static_cast<uint8_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
  }
  // The arguments after the zero byte are the root id, -1, and the version as 1 and 0. The root
  // can be any record in the stream, so it need not come first.
  Records& Header(int32_t root = 1) { return Byte(0).Int32(root).Int32(-1).Int32(1).Int32(0); }
  Records& Library(int32_t id, std::string_view name) { return Byte(12).Int32(id).Text(name); }
  // A class record of one text member, "Name", holding `value` as a record.
  Records& NamedClass(int32_t id, std::string_view name, int32_t library) {
    // Ends at the library id; the caller must append the record holding the member's value next,
    // as a text or a reference.
    return Byte(5).Int32(id).Text(name).Int32(1).Text("Name").Byte(1).Int32(library);
  }
  Records& String(int32_t id, std::string_view text) { return Byte(6).Int32(id).Text(text); }
  Records& Reference(int32_t id) { return Byte(9).Int32(id); }
  Records& End() { return Byte(11); }
  // Returns a reference into the builder. Callers that chain from a temporary Records must copy it
  // into a Bytes within the same statement, or it dangles.
  const Bytes& Done() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

// The same 17 bytes that Records::Header gives for root 1, written out so that the layout test
// does not lean on that helper.
Bytes Header() {
  return {0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(std::string_view text) {
  Bytes bytes(text.size() + 1);
  bytes[0] = static_cast<uint8_t>(text.size());  // a one-byte length prefix: short texts only
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

}  // namespace

// Ids show the order in which the writer hands out numbers. The root keeps 1 even where the
// library, id 2, is written before it. In the list of two people, the first is 3 and its text 4;
// the second is 5, points back at 3 in place of repeating names and types, and its text is 6.
// Numbers such as Age sit in place and take no id.
TEST(SystemBinary, WritesThePublishedRecordLayouts) {
  EXPECT_EQ(SystemBinaryFormatter::Serialize(std::string("hi")),
            Join({Header(), {6, 1, 0, 0, 0}, Text("hi"), {11}}));
  // A bare int32_t as root is written as a System.Int32 object with one member, m_value, holding
  // 42.
  EXPECT_EQ(SystemBinaryFormatter::Serialize(int32_t{42}), Join({Header(),
                                                                 {4, 1, 0, 0, 0},
                                                                 Text("System.Int32"),
                                                                 {1, 0, 0, 0},
                                                                 Text("m_value"),
                                                                 {0, 8, 42, 0, 0, 0, 11}}));
  EXPECT_EQ(SystemBinaryFormatter::Serialize(std::vector<int32_t>{1, 2}),
            Join({Header(), {15, 1, 0, 0, 0, 2, 0, 0, 0, 8, 1, 0, 0, 0, 2, 0, 0, 0, 11}}));
  // A null root is a single null record and takes no id.
  EXPECT_EQ(SystemBinaryFormatter::Serialize(std::shared_ptr<Person>()), Join({Header(), {10, 11}}));
  // A class: its library first, then the members' names and types, then their values in place.
  EXPECT_EQ(SystemBinaryFormatter::Serialize(Person{"Bob", 42}), Join({Header(),
                                                                       {12, 2, 0, 0, 0},
                                                                       Text("Corvane"),
                                                                       {5, 1, 0, 0, 0},
                                                                       Text("Demo.Person"),
                                                                       {2, 0, 0, 0},
                                                                       Text("Name"),
                                                                       Text("Age"),
                                                                       {1, 0, 8, 2, 0, 0, 0},
                                                                       {6, 3, 0, 0, 0},
                                                                       Text("Bob"),
                                                                       {42, 0, 0, 0, 11}}));
  // Later objects of a class point at the first one's member information.
  EXPECT_EQ(SystemBinaryFormatter::Serialize(std::vector<Person>{{"A", 1}, {"B", 2}}),
            Join({Header(),
                  {12, 2, 0, 0, 0},
                  Text("Corvane"),
                  {7, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4},
                  Text("Demo.Person"),
                  {2, 0, 0, 0},
                  {5, 3, 0, 0, 0},
                  Text("Demo.Person"),
                  {2, 0, 0, 0},
                  Text("Name"),
                  Text("Age"),
                  {1, 0, 8, 2, 0, 0, 0},
                  {6, 4, 0, 0, 0},
                  Text("A"),
                  {1, 0, 0, 0},
                  {1, 5, 0, 0, 0, 3, 0, 0, 0},
                  {6, 6, 0, 0, 0},
                  Text("B"),
                  {2, 0, 0, 0, 11}}));
}

TEST(SystemBinary, DescribedTypesReadBackAsWritten) {
  Team team;
  // The values sit at edges: an empty text, a negative age, a null among the notes, an empty row
  // in the grid, text outside ASCII, and the extremes of the unsigned 64-bit and signed 8-bit
  // ranges.
  team.Members = {{"Ann", 30}, {"", -1}};
  team.Budget = -5;
  team.Lead = std::make_shared<Person>(Person{"Lee", 50});
  team.Color = Shade::Dark;
  team.Notes = {"a", std::nullopt, "中文"};
  team.Grid = {{1.5}, {}, {-0.0, 1e300}};
  team.Logo = {0, 255};
  team.Initials = {u'A', u'中'};
  team.Founded = DateTime{DateTime::kUnixEpochTicks + 123, DateTimeKind::Local};
  team.Age = TimeSpan(-77);
  team.Tag = Value(std::string("tag"));
  team.Active = true;
  team.Big = UINT64_MAX;
  team.Tilt = -128;
  team.Ratio = 0.25f;
  team.title = "t";
  Team back = SystemBinaryFormatter::Deserialize<Team>(SystemBinaryFormatter::Serialize(team));
  ASSERT_EQ(back.Members.size(), 2u);
  EXPECT_EQ(back.Members[0].Name, "Ann");
  EXPECT_EQ(back.Members[1].Age, -1);
  EXPECT_EQ(back.Budget, -5);
  ASSERT_NE(back.Lead, nullptr);
  EXPECT_EQ(back.Lead->Name, "Lee");
  EXPECT_EQ(back.Color, Shade::Dark);
  EXPECT_EQ(back.Notes, team.Notes);
  EXPECT_EQ(back.Grid, team.Grid);
  // -0.0 compares equal to 0.0, so the comparison of the grids cannot show a lost sign; this check
  // does.
  EXPECT_TRUE(std::signbit(back.Grid[2][0]));
  EXPECT_EQ(back.Logo, team.Logo);
  EXPECT_EQ(back.Initials, team.Initials);
  EXPECT_EQ(back.Founded.Ticks, team.Founded.Ticks);
  EXPECT_EQ(back.Founded.Kind, DateTimeKind::Local);
  EXPECT_EQ(back.Age, team.Age);
  EXPECT_EQ(back.Tag.As<std::string>(), "tag");
  EXPECT_TRUE(back.Active);
  EXPECT_EQ(back.Big, UINT64_MAX);
  EXPECT_EQ(back.Tilt, -128);
  EXPECT_EQ(back.Ratio, 0.25f);
  EXPECT_EQ(back.title, "t");

  // A boxed value must come back with the type it went in with, although the reader is told only
  // to expect a Value. The type therefore has to come from the stream.
  for (const Value& boxed : {Value(true), Value(u'x'), Value(int64_t{-9}), Value(2.5), Value(TimeSpan(5)),
                             Value(DateTime{99, DateTimeKind::Utc}), Value(std::string("s"))}) {
    Value read = SystemBinaryFormatter::Deserialize(SystemBinaryFormatter::Serialize(boxed), TypeOf<Value>());
    EXPECT_EQ(read.Type(), boxed.Type());
  }
  EXPECT_EQ(SystemBinaryFormatter::Deserialize<DateTime>(
                SystemBinaryFormatter::Serialize(DateTime{7, DateTimeKind::Utc}))
                .Kind,
            DateTimeKind::Utc);
  EXPECT_EQ(SystemBinaryFormatter::Deserialize<Shade>(SystemBinaryFormatter::Serialize(Shade::Dark)),
            Shade::Dark);
}

TEST(SystemBinary, ReadsOnlyTheDeclaredTypes) {
  Bytes person = SystemBinaryFormatter::Serialize(Person{"Bob", 1});
  // A record of another name is refused, whatever members it has; a binder may accept it.
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<Other>(person), FormatException);
  // The binder gets the library and type names from the stream plus the declared type, and returns
  // true to accept the pair. The record also carries Age, which Other lacks, and the read still
  // succeeds.
  auto accept = [](std::string_view library, std::string_view name, const TypeInfo& declared) {
    return library == "Corvane" && name == "Demo.Person" && declared == TypeOf<Other>();
  };
  EXPECT_EQ(SystemBinaryFormatter::Deserialize<Other>(person, accept).Name, "Bob");
  // A general object takes primitives and text, never a class named by the data.
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<Value>(person), FormatException);
  // The same refusal has to hold deeper down, where the class sits in a member declared as a
  // Value.
  Team boxed;
  boxed.Tag = Value(Person{"in", 1});
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<Team>(SystemBinaryFormatter::Serialize(boxed)),
               FormatException);
  // Primitives must be of the declared primitive type.
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<int64_t>(SystemBinaryFormatter::Serialize(int32_t{1})),
               FormatException);
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<std::string>(SystemBinaryFormatter::Serialize(int32_t{1})),
               FormatException);
  using Pair = std::array<int32_t, 2>;
  // Three elements cannot go into an array of two; the surplus is an error and is not dropped.
  EXPECT_THROW(SystemBinaryFormatter::Deserialize<Pair>(
                   SystemBinaryFormatter::Serialize(std::vector<int32_t>{1, 2, 3})),
               FormatException);
  // A map is turned away at writing, with a different exception from the one for bad data.
  EXPECT_THROW(SystemBinaryFormatter::Serialize(std::map<int32_t, int32_t>{{1, 2}}), NotSupportedException);
}

// Record 3 comes after the class that refers to it, so a reference can be resolved only once the
// later records have been read.
TEST(SystemBinary, FollowsReferencesAndNullRunsAsOtherWritersUseThem) {
  // The member's text is a later record, referenced; the array repeats one text and packs nulls.
  Bytes stream = Records()
                     .Header()
                     .Library(2, "Corvane")
                     .NamedClass(1, "Demo.Other", 2)
                     .Reference(3)
                     .String(3, "later")
                     .End()
                     .Done();
  EXPECT_EQ(SystemBinaryFormatter::Deserialize<Other>(stream).Name, "later");
  // The array claims five elements, and the records fill it as 1 text + 1 reference + 2 nulls + 1
  // reference. A null run counts for as many slots as it states, not for one.
  Bytes texts = Records()
                    .Header()
                    .Byte(17)
                    .Int32(1)
                    .Int32(5)
                    .String(2, "x")
                    .Reference(2)
                    .Byte(13)
                    .Byte(2)
                    .Reference(2)
                    .End()
                    .Done();
  using Texts = std::vector<std::optional<std::string>>;
  EXPECT_EQ(SystemBinaryFormatter::Deserialize<Texts>(texts),
            (Texts{"x", "x", std::nullopt, std::nullopt, "x"}));
}

TEST(SystemBinary, MalformedAndHostileInputFails) {
  Bytes good = SystemBinaryFormatter::Serialize(std::vector<Person>{{"A", 1}, {"B", 2}});
  // Tries each proper prefix, from no bytes at all to a stream lacking just its end record. The
  // cut is printed on failure to show which length got through.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(SystemBinaryFormatter::Deserialize<std::vector<Person>>(part), FormatException) << cut;
  }
  // The streams are built by hand because the formatter has no reason to write them. A new kind of
  // damage can be added as one more entry.
  const Bytes hostile[] = {
      // An array that claims more elements than there are bytes.
      Records().Header().Byte(15).Int32(1).Int32(0x7FFFFFFF).Byte(8).End().Done(),
      Records().Header().Byte(16).Int32(1).Int32(1000).End().Done(),
      // A null run longer than its array.
      Records().Header().Byte(17).Int32(1).Int32(2).Byte(14).Int32(3).End().Done(),
      // A class with more members than bytes, and one without member types.
      Records().Header().Library(2, "L").Byte(5).Int32(1).Text("Demo.Other").Int32(100000).End().Done(),
      Records().Header().Byte(3).Int32(1).Text("Demo.Other").Int32(0).Int32(2).End().Done(),
      // A reference to nothing, a duplicated id, an unknown record, a wrong version.
      Records().Header().Byte(17).Int32(1).Int32(1).Reference(9).End().Done(),
      Records().Header().String(1, "a").String(1, "b").End().Done(),
      Records().Header().Byte(21).End().Done(),
      Records().Byte(0).Int32(1).Int32(-1).Int32(2).Int32(0).String(1, "a").End().Done(),
      // A class pointing at its own member information before it exists.
      Records().Header().Byte(1).Int32(1).Int32(1).End().Done(),
  };
  for (const Bytes& stream : hostile) {
    // The exception type matters: a claimed length taken at face value could end in a failed
    // allocation, which would not pass as a FormatException.
    EXPECT_THROW(SystemBinaryFormatter::Deserialize(stream, TypeOf<std::vector<std::string>>()),
                 FormatException);
  }

  // A cycle of references, and references that each rebuild the whole array before them.
  Bytes cycle = Records()
                    .Header()
                    .Library(2, "Corvane")
                    .Byte(5)
                    .Int32(1)
                    .Text("Chain")
                    .Int32(1)
                    .Text("Next")
                    .Byte(4)
                    .Text("Chain")
                    .Int32(2)
                    .Int32(2)
                    .Reference(1)
                    .End()
                    .Done();
  // Object 1 has itself as Next, so following the reference builds one Chain inside another until
  // the depth limit stops it. Comparing the message makes sure that this limit ended the read and
  // not some other format error.
  EXPECT_EQ(Testing::MessageOf<CorvaneException>([&] { SystemBinaryFormatter::Deserialize<Chain>(cycle); }),
            "系统二进制数据的嵌套层次过深。");
  // Each array repeats the one before a thousand times: a million texts from a few kilobytes.
  Records bomb;
  // The root is 4 because the outermost array is written last. Array 2 holds one text of 100
  // characters, array 3 refers to it 1000 times, and array 4 refers to array 3 1000 times.
  bomb.Header(4).Byte(17).Int32(2).Int32(1).String(5, std::string(100, 'x'));
  for (int32_t id = 3; id <= 4; ++id) {
    bomb.Byte(16).Int32(id).Int32(1000);
    // Each reference takes 5 bytes, so the two arrays cost about 10,000 bytes yet unfold to 1000 *
    // 1000 texts, some 100 MB of characters. The nesting is only three deep, so the depth limit
    // does not help and references need a limit of their own.
    for (int i = 0; i < 1000; ++i) bomb.Reference(id - 1);
  }
  using Cube = std::vector<std::vector<std::vector<std::string>>>;
  EXPECT_EQ(Testing::MessageOf<CorvaneException>(
                [&] { SystemBinaryFormatter::Deserialize<Cube>(bomb.End().Done()); }),
            "系统二进制数据中的引用过多。");

  auto loop = std::make_shared<Chain>();
  // The writer meets the same loop from an object in memory, and must fail instead of recursing
  // without end.
  loop->Next = loop;
  EXPECT_THROW(SystemBinaryFormatter::Serialize(*loop), FormatException);
  // Breaks the loop; otherwise the node would own itself and never be freed.
  loop->Next.reset();
}

TEST(SystemBinary, FrontDoorFramesBlocksStreamsAndFiles) {
  ByteBlock block(256);
  WriteObject(block, Person{"P", 3}, SerializationType::SystemBinary);
  // A byte placed right after the frame shows that the read stops at the frame's end: the next
  // ReadByte must return it.
  block.Write(uint8_t{0xEE});
  block.SeekToStart();
  EXPECT_EQ(ReadObject<Person>(block, SerializationType::SystemBinary).Name, "P");
  EXPECT_EQ(block.ReadByte(), 0xEE);

  ByteBlock stream(256);
  SerializeConvert::BinarySerialize(stream, std::string("first"));
  SerializeConvert::BinarySerialize(stream, std::string("second"));
  stream.SeekToStart();
  // Two values lie back to back, so the first read must leave the stream at the start of the
  // second. The cast passes the block as a plain Stream.
  EXPECT_EQ(SerializeConvert::BinaryDeserialize<std::string>(static_cast<Stream&>(stream)), "first");
  EXPECT_EQ(SerializeConvert::BinaryDeserialize<std::string>(static_cast<Stream&>(stream)), "second");

  auto path =
      std::filesystem::temp_directory_path() / ("corvane-nrbf-" + std::to_string(::getpid()) + ".bin");
  // The old file is longer than the new content, so the size check below fails if its tail
  // survives.
  std::ofstream(path) << std::string(5000, 'z');
  SerializeConvert::BinarySerializeToFile(Person{"F", 4}, path);
  EXPECT_EQ(std::filesystem::file_size(path), SystemBinaryFormatter::Serialize(Person{"F", 4}).size());
  EXPECT_EQ(SerializeConvert::BinaryDeserializeFromFile<Person>(path).Age, 4);
  // A value that cannot be serialized must not cost the file its old content. Serializing has to
  // fail before the file is touched, and the next read still finds Age 4.
  EXPECT_THROW(SerializeConvert::BinarySerializeToFile(std::map<int32_t, int32_t>{{1, 1}}, path),
               NotSupportedException);
  EXPECT_EQ(SerializeConvert::BinaryDeserializeFromFile<Person>(path).Age, 4);
  std::filesystem::remove(path);
}
