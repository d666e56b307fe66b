#pragma once
// The one place where the system turns values into bytes or text and back: FastBinary, JSON, XML
// and system binary, on byte arrays, text and files, and the framing of a serialized value inside
// a byte block (an int32 length, then the bytes; 0 is null). Text is UTF-8. A file is written in
// memory first and then replaces the old one, so a failed write leaves the old content; a reader
// of a missing file throws std::filesystem::filesystem_error. Errors of the serializers themselves
// pass unchanged. No per-call state: every operation may run on any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/serialization/EmptyValue.h>
#include <corvane/buffers/serialization/FastBinaryFormatter.h>
#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/buffers/serialization/SerializationType.h>
#include <corvane/buffers/serialization/SystemBinaryFormatter.h>
#include <corvane/buffers/serialization/XmlFormatter.h>
#include <corvane/core/Stream.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

class SerializeConvert {
 public:
  /// Writes a value of a type as JSON text.
  using JsonSerializeFunc = std::function<std::string(const TypeInfo& type, const void* value)>;
  /// Reads JSON text into `target`, an object of `type`.
  using JsonDeserializeFunc = std::function<void(std::string_view json, const TypeInfo& type, void* target)>;

  // FastBinary.
  template <class T>
  static void FastBinarySerialize(ByteBlock& block, const T& value) {
    FastBinaryFormatter::Serialize(block, value);
  }
  /// The frame of `value`, built in a pooled block.
  static std::vector<uint8_t> FastBinarySerialize(const TypeInfo& type, const void* value);
  template <class T>
  static std::vector<uint8_t> FastBinarySerialize(const T& value) {
    return FastBinarySerialize(TypeOf<T>(), &value);
  }
  template <class T>
  static Task<void> FastBinarySerializeAsync(ByteBlock& block, T value) {
    return RunOnPool([&block, value = std::move(value)] { FastBinarySerialize(block, value); });
  }
  template <class T>
  static T FastBinaryDeserialize(std::span<const uint8_t> data, int64_t offset = 0) {
    return FastBinaryFormatter::Deserialize<T>(data, offset);
  }
  static Value FastBinaryDeserialize(std::span<const uint8_t> data, int64_t offset, const TypeInfo& type) {
    return FastBinaryFormatter::Deserialize(data, offset, type);
  }

  // JSON, through the bound library (the default) or, when it is not bound or not preferred, the
  // built-in codec.
  static std::string ToJson(const TypeInfo& type, const void* value);
  template <class T>
  static std::string ToJson(const T& value) {
    return ToJson(TypeOf<T>(), &value);
  }
  static void FromJson(std::string_view json, const TypeInfo& type, void* target);
  static Value FromJson(std::string_view json, const TypeInfo& type);
  template <class T>
  static T FromJson(std::string_view json) {
    T value{};
    FromJson(json, TypeOf<T>(), &value);
    return value;
  }
  template <class T>
  static std::vector<uint8_t> JsonSerializeToBytes(const T& value) {
    std::string text = ToJson(value);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  /// Replaces the whole content of the file with the UTF-8 JSON of `value`.
  template <class T>
  static void JsonSerializeToFile(const T& value, const std::filesystem::path& path) {
    ReplaceFileContent(path, ToJson(value));
  }
  template <class T>
  static T JsonDeserializeFromBytes(std::span<const uint8_t> data) {
    return FromJson<T>(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  }
  static Value JsonDeserializeFromBytes(std::span<const uint8_t> data, const TypeInfo& type) {
    return FromJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), type);
  }
  template <class T>
  static T JsonDeserializeFromString(std::string_view json) {
    return FromJson<T>(json);
  }
  /// Reads the whole file as text (see ReadFileText).
  template <class T>
  static T JsonDeserializeFromFile(const std::filesystem::path& path) {
    return FromJson<T>(ReadFileText(path));
  }

  template <class T>
  static Task<std::string> ToJsonAsync(T value) {
    return RunOnPool([value = std::move(value)] { return ToJson(value); });
  }
  template <class T>
  static Task<T> FromJsonAsync(std::string json) {
    return RunOnPool([json = std::move(json)] { return FromJson<T>(json); });
  }
  static Task<Value> FromJsonAsync(std::string json, const TypeInfo& type) {
    return RunOnPool([json = std::move(json), &type] { return FromJson(json, type); });
  }
  template <class T>
  static Task<void> JsonSerializeToFileAsync(T value, std::filesystem::path path) {
    return RunOnPool(
        [value = std::move(value), path = std::move(path)] { JsonSerializeToFile(value, path); });
  }
  template <class T>
  static Task<T> JsonDeserializeFromFileAsync(std::filesystem::path path) {
    return RunOnPool([path = std::move(path)] { return JsonDeserializeFromFile<T>(path); });
  }
  template <class T>
  static Task<T> JsonDeserializeFromStringAsync(std::string json) {
    return FromJsonAsync<T>(std::move(json));
  }

  // System binary (SystemBinaryFormatter.h gives the subset). Reading builds only the requested
  // type; a binder may let it take records of other names for that type.
  using BinaryBinder = SystemBinaryFormatter::Binder;
  static std::vector<uint8_t> BinarySerialize(const TypeInfo& type, const void* value) {
    return SystemBinaryFormatter::Serialize(type, value);
  }
  template <class T>
  static std::vector<uint8_t> BinarySerialize(const T& value) {
    return SystemBinaryFormatter::Serialize(value);
  }
  /// Writes the stream at `stream`'s position; the stream stays open.
  template <class T>
  static void BinarySerialize(Stream& stream, const T& value) {
    std::vector<uint8_t> bytes = BinarySerialize(value);
    stream.Write(std::span<const uint8_t>(bytes));
  }
  template <class T>
  static void BinarySerializeToFile(const T& value, const std::filesystem::path& path) {
    std::vector<uint8_t> bytes = BinarySerialize(value);
    ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  static void BinaryDeserialize(std::span<const uint8_t> data, const TypeInfo& type, void* target,
                                const BinaryBinder& binder = {}) {
    SystemBinaryFormatter::Deserialize(data, type, target, binder);
  }
  static Value BinaryDeserialize(std::span<const uint8_t> data, const TypeInfo& type,
                                 const BinaryBinder& binder = {}) {
    return SystemBinaryFormatter::Deserialize(data, type, binder);
  }
  template <class T>
  static T BinaryDeserialize(std::span<const uint8_t> data, const BinaryBinder& binder = {}) {
    return SystemBinaryFormatter::Deserialize<T>(data, binder);
  }
  /// Reads one stream from `stream`'s position; a stream that can seek is left just after it.
  static void BinaryDeserialize(Stream& stream, const TypeInfo& type, void* target,
                                const BinaryBinder& binder = {});
  template <class T>
  static T BinaryDeserialize(Stream& stream, const BinaryBinder& binder = {}) {
    T value{};
    BinaryDeserialize(stream, TypeOf<T>(), &value, binder);
    return value;
  }
  template <class T>
  static T BinaryDeserializeFromFile(const std::filesystem::path& path) {
    return BinaryDeserialize<T>(std::span<const uint8_t>(ReadFileBytes(path)));
  }

  template <class T>
  static Task<void> BinarySerializeAsync(Stream& stream, T value) {
    return RunOnPool([&stream, value = std::move(value)] { BinarySerialize(stream, value); });
  }
  template <class T>
  static Task<void> BinarySerializeToFileAsync(T value, std::filesystem::path path) {
    return RunOnPool(
        [value = std::move(value), path = std::move(path)] { BinarySerializeToFile(value, path); });
  }
  template <class T>
  static Task<T> BinaryDeserializeAsync(Stream& stream, BinaryBinder binder = {}) {
    return RunOnPool([&stream, binder = std::move(binder)] { return BinaryDeserialize<T>(stream, binder); });
  }
  template <class T>
  static Task<T> BinaryDeserializeFromFileAsync(std::filesystem::path path) {
    return RunOnPool([path = std::move(path)] { return BinaryDeserializeFromFile<T>(path); });
  }

  // XML (XmlFormatter.h gives the mapping). A null value fails with ArgumentNullException "obj".
  static std::vector<uint8_t> XmlSerializeToBytes(const TypeInfo& type, const void* value);
  template <class T>
  static std::vector<uint8_t> XmlSerializeToBytes(const T& value) {
    return XmlSerializeToBytes(TypeOf<T>(), &value);
  }
  template <class T>
  static std::string XmlSerializeToString(const T& value) {
    return XmlFormatter::Serialize(value);
  }
  template <class T>
  static void XmlSerializeToFile(const T& value, const std::filesystem::path& path) {
    ReplaceFileContent(path, XmlFormatter::Serialize(value));
  }
  static void XmlDeserializeFromBytes(std::span<const uint8_t> data, const TypeInfo& type, void* target);
  static Value XmlDeserializeFromBytes(std::span<const uint8_t> data, const TypeInfo& type);
  template <class T>
  static T XmlDeserializeFromBytes(std::span<const uint8_t> data) {
    T value{};
    XmlDeserializeFromBytes(data, TypeOf<T>(), &value);
    return value;
  }
  template <class T>
  static T XmlDeserializeFromString(std::string_view xml) {
    return XmlFormatter::Deserialize<T>(xml);
  }
  template <class T>
  static T XmlDeserializeFromFile(const std::filesystem::path& path) {
    return XmlFormatter::Deserialize<T>(ReadFileText(path));
  }

  template <class T>
  static Task<std::string> XmlSerializeToStringAsync(T value) {
    return RunOnPool([value = std::move(value)] { return XmlSerializeToString(value); });
  }
  template <class T>
  static Task<void> XmlSerializeToFileAsync(T value, std::filesystem::path path) {
    return RunOnPool([value = std::move(value), path = std::move(path)] { XmlSerializeToFile(value, path); });
  }
  template <class T>
  static Task<T> XmlDeserializeFromStringAsync(std::string xml) {
    return RunOnPool([xml = std::move(xml)] { return XmlDeserializeFromString<T>(xml); });
  }
  template <class T>
  static Task<T> XmlDeserializeFromFileAsync(std::filesystem::path path) {
    return RunOnPool([path = std::move(path)] { return XmlDeserializeFromFile<T>(path); });
  }

  /// Whether JSON goes through the bound library when one is bound (true at start).
  static bool JsonLibraryFirst();
  static void SetJsonLibraryFirst(bool value);
  /// Whether both library operations are bound.
  static bool JsonLibraryIsSupported();
  /// Binds the JSON library's two operations; returns whether both are set. Binding an empty pair
  /// unbinds the library, and JSON then goes through the built-in codec.
  static bool LoadJsonLibrary(JsonSerializeFunc serialize, JsonDeserializeFunc deserialize);
  static Task<bool> LoadJsonLibraryAsync(JsonSerializeFunc serialize, JsonDeserializeFunc deserialize) {
    return RunOnPool([serialize = std::move(serialize), deserialize = std::move(deserialize)]() mutable {
      return LoadJsonLibrary(std::move(serialize), std::move(deserialize));
    });
  }
};

namespace detail {
/// The bytes of `value` for `serializationType`; CorvaneException "未定义的序列化类型" for another.
std::vector<uint8_t> SerializeObject(const TypeInfo& type, const void* value,
                                     SerializationType serializationType);
/// Reads `data`, exactly one serialized value, into `target`.
void DeserializeObject(std::span<const uint8_t> data, const TypeInfo& type, void* target,
                       SerializationType serializationType);
}  // namespace detail

inline constexpr const char* kObjectLengthText = "对象的长度超出了可读取的数据。";

/// Writes `value` framed: the int32 byte count (0 for null), then the serializer's bytes.
template <class TBlock, class T>
TBlock& WriteObject(TBlock& block, const T& value,
                    SerializationType serializationType = SerializationType::FastBinary) {
  const TypeInfo& type = TypeOf<T>();
  if (IsNullObject(type, &value)) return block.Write(int32_t{0});
  std::vector<uint8_t> bytes = detail::SerializeObject(type, &value, serializationType);
  block.Write(static_cast<int32_t>(bytes.size()));
  block.Write(std::span<const uint8_t>(bytes));
  return block;
}

/// Reads a framed value; a length of 0 gives T's empty value. The serializer reads exactly the
/// framed bytes, which must all be in the block.
template <class T, class TBlock>
T ReadObject(TBlock& block, SerializationType serializationType = SerializationType::FastBinary) {
  int32_t length = block.ReadInt32();
  T value{};
  if (length == 0) return value;
  if (length < 0) throw ArgumentOutOfRangeException(kObjectLengthText, "length");
  try {
    block.CheckReadable(length);
  } catch (const IndexOutOfRangeException&) {
    throw ArgumentOutOfRangeException(kObjectLengthText, "length");
  }
  std::span<const uint8_t> data(block.Buffer() + block.Position(), static_cast<size_t>(length));
  detail::DeserializeObject(data, TypeOf<T>(), &value, serializationType);
  block.SetPosition(block.Position() + length);
  return value;
}

template <class T>
Task<ByteBlock*> WriteObjectAsync(ByteBlock& block, T value,
                                  SerializationType serializationType = SerializationType::FastBinary) {
  return RunOnPool([&block, value = std::move(value), serializationType] {
    return &WriteObject(block, value, serializationType);
  });
}

template <class T>
Task<T> ReadObjectAsync(ByteBlock& block,
                        SerializationType serializationType = SerializationType::FastBinary) {
  return RunOnPool([&block, serializationType] { return ReadObject<T>(block, serializationType); });
}

}  // namespace Corvane
