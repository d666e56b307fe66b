/*
 * Covers the four-byte length frame that WriteObject puts before a serialized value, and the
 * SerializeConvert calls that turn values into bytes, JSON text and files. ReadObject must be
 * given the serializer the value was written with, since the frame holds only a length. The JSON
 * library binding is shared state: LoadJsonLibrary changes it for later calls too, so the test
 * that replaces it has to bind a working one again before it ends.
 */
#include <corvane/buffers/ValueByteBlock.h>
#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/buffers/serialization/SerializeConvert.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

using namespace Corvane;

// A null is a frame of length zero, settled before the serializer is chosen, so even the undefined
// type 9 works here. Two nulls make the 8 bytes. Read as a plain int32_t, which cannot be null,
// the empty frame gives 0.
TEST(ObjectFraming, NullIsFourZeroBytesWhateverTheSerializer) {
  for (auto type :
       {SerializationType::FastBinary, SerializationType::Json, static_cast<SerializationType>(9)}) {
    ByteBlock block(64);
    WriteObject(block, std::optional<int32_t>(), type);
    WriteObject(block, std::shared_ptr<std::string>(), type);
    EXPECT_EQ(block.ToArray(), std::vector<uint8_t>(8, 0));
    block.SeekToStart();
    EXPECT_EQ(ReadObject<std::optional<int32_t>>(block, type), std::nullopt);
    EXPECT_EQ(ReadObject<int32_t>(block, type), 0);
    EXPECT_EQ(block.Position(), 8);
  }
}

TEST(ObjectFraming, FastBinaryReadsExactlyTheFramedBytesAndSkipsPastThem) {
  ByteBlock block(64);
  WriteObject(block, std::string("hi"));
  block.Write(uint8_t{0xEE});  // the frame below claims one byte more than its FastBinary value
  std::vector<uint8_t> wire = block.ToArray();
  // Raises the low byte of the little-endian length, so the frame now takes in the trailing 0xEE.
  // The reader must still end at the frame's end, not where the string stopped.
  wire[0] += 1;
  ByteBlock read{std::span<uint8_t>(wire)};
  EXPECT_EQ(ReadObject<std::string>(read), "hi");
  EXPECT_EQ(read.Position(), static_cast<int64_t>(wire.size()));

  ValueByteBlock value(64);
  WriteObject(value, int32_t{7});
  value.SeekToStart();
  EXPECT_EQ(ReadObject<int32_t>(value), 7);

  // A view over received bytes has Length 0 and is bounded by the bytes it wraps.
  std::vector<uint8_t> received = SerializeConvert::FastBinarySerialize(std::string("ok"));
  // The length fits in the first of the four prefix bytes because the serialized text is so short.
  std::vector<uint8_t> framed{static_cast<uint8_t>(received.size()), 0, 0, 0};
  framed.insert(framed.end(), received.begin(), received.end());
  ValueByteBlock view{std::span<uint8_t>(framed)};
  EXPECT_EQ(ReadObject<std::string>(view), "ok");
}

TEST(ObjectFraming, RefusesLengthsOutsideTheBlockAndUndefinedSerializers) {
  // The frame claims 10 bytes while only 2 follow it.
  std::vector<uint8_t> wire{10, 0, 0, 0, 1, 2};
  ByteBlock block{std::span<uint8_t>(wire)};
  EXPECT_THROW(ReadObject<int32_t>(block), ArgumentOutOfRangeException);

  ByteBlock out(64);
  try {
    WriteObject(out, int32_t{1}, static_cast<SerializationType>(9));
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "未定义的序列化类型");
  }
  // The failed write must leave nothing behind, not even a length prefix that a later reader would
  // take for a frame.
  EXPECT_EQ(out.Length(), 0);
}

TEST(SerializeConvert, FastBinaryBytesAreOneExactFrame) {
  std::vector<uint8_t> bytes = SerializeConvert::FastBinarySerialize(int32_t{1});
  // A presence byte, the body length 4, then the value, all little-endian.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 4, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(SerializeConvert::FastBinaryDeserialize<int32_t>(bytes), 1);
}

namespace {

struct Dated {
  std::string Name;
  DateTime When;
  static void Describe(TypeBuilder<Dated>& type) {
    type.Name("Dated");
    type.Field("Name", &Dated::Name);
    type.Field("When", &Dated::When);
  }
};

}  // namespace

TEST(SerializeConvert, JsonGoesThroughTheBoundLibraryUntilItIsUnbound) {
  EXPECT_TRUE(SerializeConvert::JsonLibraryIsSupported());
  EXPECT_EQ(SerializeConvert::ToJson(std::string("a")), "\"a\"");
  ByteBlock block(64);
  WriteObject(block, std::string("a"), SerializationType::Json);
  // The frame length counts the JSON text with its quotes: 3 bytes for "a".
  EXPECT_EQ(block.ToArray(), (std::vector<uint8_t>{3, 0, 0, 0, '"', 'a', '"'}));
  block.SeekToStart();
  EXPECT_EQ(ReadObject<std::string>(block, SerializationType::Json), "a");

  Dated dated{"x", DateTime{DateTime::kUnixEpochTicks, DateTimeKind::Utc}};
  Dated back = SerializeConvert::FromJson<Dated>(SerializeConvert::ToJson(dated));
  EXPECT_EQ(back.Name, "x");
  EXPECT_EQ(back.When.Ticks, DateTime::kUnixEpochTicks);

  // Passing two nulls unbinds the library, and the false result reports that none is bound now.
  EXPECT_FALSE(SerializeConvert::LoadJsonLibrary(nullptr, nullptr));
  EXPECT_FALSE(SerializeConvert::JsonLibraryIsSupported());
  // Unbound, JSON goes through the built-in codec.
  EXPECT_EQ(SerializeConvert::ToJson(std::vector<int32_t>{1}), "[1]");
  EXPECT_TRUE(SerializeConvert::LoadJsonLibrary(
      [](const TypeInfo&, const void*) { return std::string("42"); },
      [](std::string_view, const TypeInfo& type, void* target) { type.FromInt64(target, 42); }));
  // The stub answers 42 whatever it is given, so 1 becoming "42", and "1" becoming 42, proves that
  // both directions go through the bound functions.
  EXPECT_EQ(SerializeConvert::ToJson(int32_t{1}), "42");
  EXPECT_EQ(SerializeConvert::FromJson<int32_t>("1"), 42);
  // Puts a real codec back; without this, later tests in the same process would get the stub's 42.
  SerializeConvert::LoadJsonLibrary(
      [](const TypeInfo& type, const void* value) { return JsonFormatter::Serialize(type, value); },
      [](std::string_view json, const TypeInfo& type, void* target) {
        JsonFormatter::Deserialize(json, type, target);
      });
}

TEST(SerializeConvert, JsonFilesAreReplacedWhole) {
  auto path =
      std::filesystem::temp_directory_path() / ("corvane-json-" + std::to_string(::getpid()) + ".json");
  // The old content is far longer than the new JSON, so any of it left after the write would spoil
  // the file. The temporary stream closes at the end of this statement, before the file is written
  // again.
  std::ofstream(path) << std::string(200, ' ') << "\"old\"";
  SerializeConvert::JsonSerializeToFile(std::vector<int32_t>{1, 2}, path);
  EXPECT_EQ(SerializeConvert::JsonDeserializeFromFile<std::vector<int32_t>>(path),
            (std::vector<int32_t>{1, 2}));
  std::filesystem::remove(path);
  EXPECT_THROW(SerializeConvert::JsonDeserializeFromFile<int32_t>(path), std::filesystem::filesystem_error);
}
