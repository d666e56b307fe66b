#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/rpc/RpcException.h>

namespace Corvane {

/// Reads the record of one received payload. Every read is bounded by the payload, so a record
/// cut short fails instead of being completed from whatever lies behind the message in memory,
/// and every string, byte array and count is checked against the bytes left before anything is
/// allocated for it. Bytes after the record are left unread.
///
/// Failures are ProtocolException, carrying the reader's own failure as Inner(); the receive path
/// logs them and drops the message. The payload must outlive the reader; one thread at a time.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const uint8_t> payload);
  PayloadReader(const PayloadReader&) = delete;
  PayloadReader& operator=(const PayloadReader&) = delete;

  /// A whole record of the package family.
  void Read(IPackage& record);
  /// Only the router header, so that a message can be forwarded before its body is read...
  void ReadRouter(RouterPackage& record);
  /// ...and then the body, from where the header ended.
  void ReadBody(RouterPackage& record);

  /// A FastBinary control object: an int32 count and that many bytes. A count of 0 (null) fails,
  /// since every control message carries its object.
  template <class T>
  T ReadObject() {
    return Guard([this] {
      int64_t start = m_block.Position();
      if (m_block.ReadInt32() == 0) throw FormatException(kNullObjectText);
      m_block.SetPosition(start);
      return Corvane::ReadObject<T>(m_block, SerializationType::FastBinary);
    });
  }

  /// The bytes not read yet.
  std::span<const uint8_t> Rest() const;

 private:
  static constexpr const char* kNullObjectText = "消息中的对象为空。";

  template <class F>
  decltype(auto) Guard(F&& read) {
    try {
      return read();
    } catch (const CorvaneException& failure) {
      ThrowMalformed(failure);
    }
  }
  [[noreturn]] static void ThrowMalformed(const CorvaneException& failure);

  ByteBlock m_block;
};

/// The record a payload holds: a package-family record, or a FastBinary control object for any
/// other type. Failures as for PayloadReader.
template <class TRecord>
TRecord ReadRecord(std::span<const uint8_t> payload) {
  PayloadReader reader(payload);
  if constexpr (std::is_base_of_v<IPackage, TRecord>) {
    TRecord record;
    reader.Read(record);
    return record;
  } else {
    return reader.template ReadObject<TRecord>();
  }
}

/// Writes `record` at the block's Position as ReadRecord expects it.
template <class TRecord>
ByteBlock& WriteRecord(ByteBlock& block, const TRecord& record) {
  if constexpr (std::is_base_of_v<IPackage, TRecord>) {
    record.Package(block);
    return block;
  } else {
    return WriteObject(block, record, SerializationType::FastBinary);
  }
}

/// The bytes WriteRecord writes for `record`, built in a pooled block that is given back.
template <class TRecord>
std::vector<uint8_t> RecordBytes(const TRecord& record) {
  ByteBlock block(ByteBlock::kDefaultSize);
  WriteRecord(block, record);
  std::vector<uint8_t> bytes = block.ToArray();
  block.Dispose();
  return bytes;
}

}  // namespace Corvane
