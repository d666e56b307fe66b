#pragma once

#include <cstdint>
#include <memory>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>
#include <corvane/sockets/adapters/PartialMessage.h>

namespace Corvane {

/// Frames a stream as records of one fixed length. Every record is delivered as a new block of
/// exactly FixedSize bytes, with no request object; an outgoing message shorter than a record is
/// padded with zero bytes, and the padding arrives as data (the framing has no length).
///
/// Errors: a FixedSize below 1 is refused by the constructor (ArgumentOutOfRangeException); a send
/// longer than FixedSize throws OverlengthException and writes nothing. A failure of the
/// connection's handler is logged, and cutting goes on with the next record. MaxPackageSize plays
/// no part: a partial record never holds more than FixedSize - 1 bytes.
///
/// Threads and ownership as DataHandlingAdapter; the cache time-out of the base applies to a
/// partial record.
class FixedSizePackageAdapter : public DataHandlingAdapter {
 public:
  static constexpr const char* kSendTooLong = "发送的数据包长度大于FixedSize";

  explicit FixedSizePackageAdapter(int32_t fixedSize);

  bool CanSplicingSend() const override { return true; }
  bool CanSendRequestInfo() const override { return false; }
  int32_t FixedSize() const { return m_fixedSize; }

  /// Drops the partial record, then the base reset.
  void Reset() override;

 protected:
  void PreviewReceived(ByteBlock& block) override;
  void PreviewSend(std::span<const uint8_t> bytes) override;
  /// NotSupportedException.
  void PreviewSend(IRequestInfo& request) override;
  /// One record holding the segments in order, then the padding.
  void PreviewSend(TransferBytes transferBytes) override;

 private:
  /// Adds the front of `data` to the partial record: delivers it when complete, else keeps it.
  /// `newMessage`: the record begins in this buffer. Returns the bytes taken.
  size_t FillRecord(std::span<const uint8_t> data, bool newMessage);
  /// Delivers the whole records in `data` and keeps the rest as the partial record.
  void Cut(std::span<const uint8_t> data);
  void Deliver(std::unique_ptr<ByteBlock> record);
  std::unique_ptr<ByteBlock> NewRecord(int64_t dataLength) const;
  void SendPadded(ByteBlock& record);

  const int32_t m_fixedSize;
  detail::PartialMessage m_partial;
};

}  // namespace Corvane
