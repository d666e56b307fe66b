// The buffers library on its own: a record described once and written as FastBinary and as JSON,
// then read back; and the typed writes and reads of a byte block.
//
//   corvane-buffers-basics
//
// Prints what each step gives and ends with status 0.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/TypeBuilder.h>

using namespace Corvane;

namespace {

struct Song {
  std::string Title;
  int32_t Seconds = 0;
  std::vector<std::string> Tags;

  static void Describe(TypeBuilder<Song>& type) {
    type.Name("Song");
    type.Field("Title", &Song::Title);
    type.Field("Seconds", &Song::Seconds);
    type.Field("Tags", &Song::Tags);
  }
};

}  // namespace

int main() {
  const Song song{"夜曲", 226, {"piano", "live"}};

  std::vector<uint8_t> binary = SerializeConvert::FastBinarySerialize(song);
  Song fromBinary = SerializeConvert::FastBinaryDeserialize<Song>(binary);
  std::printf("fastbinary: %zu bytes, %s, %d s, %zu tags\n", binary.size(), fromBinary.Title.c_str(),
              fromBinary.Seconds, fromBinary.Tags.size());

  std::string json = SerializeConvert::ToJson(song);
  Song fromJson = SerializeConvert::FromJson<Song>(json);
  std::printf("json: %s -> %s\n", json.c_str(), fromJson.Title.c_str());

  // A block from the pool: numbers in the default byte order, counted strings, read back in turn.
  ByteBlock block(ByteBlock::kDefaultSize);
  block.Write(int32_t{7}).Write(std::string("seven")).Write(true);
  block.SetPosition(0);
  const int32_t number = block.ReadInt32();
  const std::string text = block.ReadString().value_or("");
  const bool flag = block.ReadBoolean();
  std::printf("block: %d %s %s\n", number, text.c_str(), flag ? "true" : "false");
  return 0;
}
