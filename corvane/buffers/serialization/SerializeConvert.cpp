#include <corvane/buffers/serialization/SerializeConvert.h>

#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>

#include <atomic>
#include <mutex>

namespace Corvane {

namespace {

constexpr const char* kUndefinedType = "未定义的序列化类型";

// The bound JSON library: two operations, replaced together.
class JsonBridge {
 public:
  static JsonBridge& Instance() {
    static auto* bridge = new JsonBridge();
    return *bridge;
  }

  bool Bind(SerializeConvert::JsonSerializeFunc serialize,
            SerializeConvert::JsonDeserializeFunc deserialize) {
    auto next = std::make_shared<const Pair>(Pair{std::move(serialize), std::move(deserialize)});
    std::shared_ptr<const Pair> previous;
    std::lock_guard lock(m_mutex);
    previous = std::exchange(m_pair, next);
    return IsSupported(*m_pair);
  }

  struct Pair {
    SerializeConvert::JsonSerializeFunc serialize;
    SerializeConvert::JsonDeserializeFunc deserialize;
  };

  /// The bound pair when both are set, else null.
  std::shared_ptr<const Pair> Bound() const {
    std::lock_guard lock(m_mutex);
    return IsSupported(*m_pair) ? m_pair : nullptr;
  }

 private:
  static bool IsSupported(const Pair& pair) { return pair.serialize && pair.deserialize; }

  mutable std::mutex m_mutex;
  // The JSON library is bound from the start.
  std::shared_ptr<const Pair> m_pair = std::make_shared<const Pair>(
      Pair{[](const TypeInfo& type, const void* value) { return JsonFormatter::Serialize(type, value); },
           [](std::string_view json, const TypeInfo& type, void* target) {
             JsonFormatter::Deserialize(json, type, target);
           }});
};

std::atomic<bool>& LibraryFirst() {
  static std::atomic<bool> value{true};
  return value;
}

// The library to use for this call, or null for the built-in codec.
std::shared_ptr<const JsonBridge::Pair> JsonLibrary() {
  if (!LibraryFirst().load(std::memory_order_relaxed)) return nullptr;
  return JsonBridge::Instance().Bound();
}

}  // namespace

std::vector<uint8_t> SerializeConvert::FastBinarySerialize(const TypeInfo& type, const void* value) {
  ByteBlock block(ByteBlock::kDefaultSize);
  FastBinaryFormatter::Serialize(block, type, value);
  std::vector<uint8_t> bytes = block.ToArray();
  block.Dispose();
  return bytes;
}

std::string SerializeConvert::ToJson(const TypeInfo& type, const void* value) {
  if (auto library = JsonLibrary()) return library->serialize(type, value);
  return JsonFastConverter::JsonTo(type, value);
}

void SerializeConvert::FromJson(std::string_view json, const TypeInfo& type, void* target) {
  if (auto library = JsonLibrary()) return library->deserialize(json, type, target);
  JsonFastConverter::JsonFrom(json, type, target);
}

Value SerializeConvert::FromJson(std::string_view json, const TypeInfo& type) {
  Value value = type.CreateValue();
  FromJson(json, type, value.Data());
  return value;
}

bool SerializeConvert::JsonLibraryFirst() {
  return LibraryFirst().load(std::memory_order_relaxed);
}

void SerializeConvert::SetJsonLibraryFirst(bool value) {
  LibraryFirst().store(value, std::memory_order_relaxed);
}

bool SerializeConvert::JsonLibraryIsSupported() {
  return JsonBridge::Instance().Bound() != nullptr;
}

bool SerializeConvert::LoadJsonLibrary(JsonSerializeFunc serialize, JsonDeserializeFunc deserialize) {
  return JsonBridge::Instance().Bind(std::move(serialize), std::move(deserialize));
}

void SerializeConvert::BinaryDeserialize(Stream& stream, const TypeInfo& type, void* target,
                                         const BinaryBinder& binder) {
  int64_t start = stream.CanSeek() ? stream.Position() : 0;
  std::vector<uint8_t> rest;
  uint8_t chunk[4096];
  while (int32_t read = stream.Read(std::span<uint8_t>(chunk))) rest.insert(rest.end(), chunk, chunk + read);
  size_t consumed = SystemBinaryFormatter::Deserialize(rest, type, target, binder);
  if (stream.CanSeek()) stream.SetPosition(start + static_cast<int64_t>(consumed));
}

std::vector<uint8_t> SerializeConvert::XmlSerializeToBytes(const TypeInfo& type, const void* value) {
  std::string text = XmlFormatter::Serialize(type, value);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void SerializeConvert::XmlDeserializeFromBytes(std::span<const uint8_t> data, const TypeInfo& type,
                                               void* target) {
  XmlFormatter::Deserialize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), type,
                            target);
}

Value SerializeConvert::XmlDeserializeFromBytes(std::span<const uint8_t> data, const TypeInfo& type) {
  return XmlFormatter::Deserialize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                   type);
}

namespace detail {

std::vector<uint8_t> SerializeObject(const TypeInfo& type, const void* value,
                                     SerializationType serializationType) {
  switch (serializationType) {
    case SerializationType::FastBinary:
      return SerializeConvert::FastBinarySerialize(type, value);
    case SerializationType::Json: {
      std::string text = SerializeConvert::ToJson(type, value);
      return std::vector<uint8_t>(text.begin(), text.end());
    }
    case SerializationType::Xml:
      return SerializeConvert::XmlSerializeToBytes(type, value);
    case SerializationType::SystemBinary:
      return SerializeConvert::BinarySerialize(type, value);
  }
  throw CorvaneException(kUndefinedType);
}

void DeserializeObject(std::span<const uint8_t> data, const TypeInfo& type, void* target,
                       SerializationType serializationType) {
  switch (serializationType) {
    case SerializationType::FastBinary:
      return FastBinaryFormatter::Deserialize(data, 0, type, target);
    case SerializationType::Json:
      return SerializeConvert::FromJson(
          std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), type, target);
    case SerializationType::Xml:
      return SerializeConvert::XmlDeserializeFromBytes(data, type, target);
    case SerializationType::SystemBinary:
      return SerializeConvert::BinaryDeserialize(data, type, target);
  }
  throw CorvaneException(kUndefinedType);
}

}  // namespace detail

}  // namespace Corvane
