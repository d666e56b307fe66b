#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>
#include <corvane/sockets/adapters/PartialMessage.h>

namespace Corvane {

/// Width of the length header in bytes; the header holds the body length, written and read in the
/// byte order of CorvaneBitConverter::Default().
enum class FixedHeaderType : uint8_t {
  Byte = 1,    // unsigned, at most 255
  Ushort = 2,  // unsigned, at most 65535
  Int = 4,     // signed, at most 2147483647
};

/// Frames a stream as [length][body] messages; the framing of CorvaneRpc on TCP (4-byte little-endian
/// length, 10 MiB limit). Every body is delivered as a new block of exactly its length, with no
/// request object; a frame whose header has arrived is delivered at once when its body is empty.
///
/// Errors: a send outside MinPackageSize..MaxPackageSize, or longer than the header can hold, throws
/// and writes nothing. A received length that is negative or outside the limits is logged and
/// resets the adapter, dropping the rest of that buffer; the next buffer begins with a header. A
/// failure of the connection's handler is logged, and cutting goes on with the next message.
///
/// Threads and ownership as DataHandlingAdapter. The defaults of the base apply; CorvaneRpc turns
/// the cache time-out off with SetCacheTimeoutEnable(false).
class FixedHeaderPackageAdapter : public DataHandlingAdapter {
 public:
  static constexpr const char* kSendTooShort =
      "发送数据小于设定值，相同解析器可能无法收到有效数据，已终止发送";
  static constexpr const char* kBadLength = "接收数据长度错误，已放弃接收";
  static constexpr const char* kReceiveTooShort = "接收数据长度小于设定值，已放弃接收";
  static constexpr const char* kReceiveTooLong = "接收数据长度大于设定值，已放弃接收";

  explicit FixedHeaderPackageAdapter(::Corvane::FixedHeaderType headerType = ::Corvane::FixedHeaderType::Int)
      : m_headerType(headerType) {}

  bool CanSplicingSend() const override { return true; }
  bool CanSendRequestInfo() const override { return false; }

  ::Corvane::FixedHeaderType FixedHeaderType() const { return m_headerType.load(std::memory_order_relaxed); }
  void SetFixedHeaderType(::Corvane::FixedHeaderType value) {
    m_headerType.store(value, std::memory_order_relaxed);
  }
  /// The shortest body (default 0).
  int32_t MinPackageSize() const { return m_minPackageSize.load(std::memory_order_relaxed); }
  void SetMinPackageSize(int32_t value) { m_minPackageSize.store(value, std::memory_order_relaxed); }

  /// Drops the partial header and the partial body, then the base reset.
  void Reset() override;

 protected:
  void PreviewReceived(ByteBlock& block) override;
  void PreviewSend(std::span<const uint8_t> bytes) override;
  /// NotSupportedException.
  void PreviewSend(IRequestInfo& request) override;
  /// One frame whose body is the segments in order; an empty list sends nothing.
  void PreviewSend(TransferBytes transferBytes) override;

 private:
  static constexpr size_t kMaxHeaderWidth = 4;

  int32_t HeaderWidth() const { return static_cast<int32_t>(FixedHeaderType()); }
  void CheckSendLength(int64_t length) const;
  std::unique_ptr<ByteBlock> NewFrame(int64_t bodyLength) const;
  /// The body length in a complete header; throws for a length the limits refuse.
  int32_t ReadLength(const uint8_t* header) const;
  /// Completes the partial header from `data`; returns the bytes taken.
  size_t ContinueHeader(std::span<const uint8_t> data);
  /// Adds the front of `data` to the partial body: delivers it when complete, else keeps it.
  /// `newMessage`: the message begins in this buffer. Returns the bytes taken.
  size_t FillBody(std::span<const uint8_t> data, bool newMessage);
  /// Starts a body of `length` bytes with `data`; returns the bytes taken.
  size_t StartBody(int32_t length, std::span<const uint8_t> data, bool newMessage);
  /// Cuts the frames that begin in `data`.
  void Cut(std::span<const uint8_t> data);
  void Deliver(std::unique_ptr<ByteBlock> body);

  std::array<uint8_t, kMaxHeaderWidth> m_header{};
  size_t m_headerLength = 0;  // partial header bytes kept
  detail::PartialMessage m_body;
  std::atomic<::Corvane::FixedHeaderType> m_headerType;
  std::atomic<int32_t> m_minPackageSize{0};
};

}  // namespace Corvane
