#include <corvane/buffers/packages/Metadata.h>

#include <corvane/buffers/serialization/FastBinaryConverter.h>

namespace Corvane {

namespace {

// Inside FastBinary: each key and its joined value as counted strings, with no count in front.
class MetadataFastBinaryConverter final : public FastBinaryConverter<Metadata> {
 public:
  Metadata Read(std::span<const uint8_t> payload) const override {
    Metadata metadata;
    ByteBlock block(std::span<uint8_t>(const_cast<uint8_t*>(payload.data()), payload.size()));
    while (block.Position() < block.Length()) {
      std::optional<std::string> key = block.ReadString();
      std::optional<std::string> value = block.ReadString();
      metadata.Add(key.value_or(std::string()), std::move(value));
    }
    return metadata;
  }

  int32_t Write(ByteBlock& block, const Metadata& metadata) const override {
    int64_t start = block.Position();
    for (int32_t i = 0; i < metadata.Count(); ++i) block.Write(metadata.GetKey(i)).Write(metadata.Get(i));
    return static_cast<int32_t>(block.Position() - start);
  }
};

}  // namespace

void Metadata::Package(ByteBlock& block) const {
  block.Write(Count());
  for (int32_t i = 0; i < Count(); ++i) block.Write(GetKey(i)).Write(Get(i));
}

void Metadata::Unpackage(ByteBlock& block) {
  int32_t count = block.ReadInt32();
  for (int32_t i = 0; i < count; ++i) {
    std::optional<std::string> key = block.ReadString();
    std::optional<std::string> value = block.ReadString();
    Add(key.value_or(std::string()), std::move(value));
  }
}

void Metadata::Describe(TypeBuilder<Metadata>& type) {
  type.Name("Metadata").Namespace("Corvane.Core");
  type.With(FastConverterAttribute(std::make_shared<const MetadataFastBinaryConverter>()));
}

}  // namespace Corvane
