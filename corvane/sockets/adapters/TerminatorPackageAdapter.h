#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// Frames a stream as messages that each end with a terminator byte sequence. Every message is
/// delivered as a new block, with no request object, without its terminator unless
/// ReserveTerminatorCode. Outgoing messages get the terminator appended and are not searched for
/// it: a message that contains the terminator arrives as two.
///
/// Limits: bytes without a terminator are kept up to MaxPackageSize; past that they are logged
/// ("在已接收数据大于设定值的情况下未找到终止因子，已放弃接收") and dropped, and the adapter
/// resets. A send longer than MaxPackageSize throws OverlengthException and writes nothing. A failure
/// of the connection's handler is logged, and cutting goes on with the next message.
///
/// Threads and ownership as DataHandlingAdapter; the cache time-out of the base applies to the
/// bytes kept after the last terminator.
class TerminatorPackageAdapter : public DataHandlingAdapter {
 public:
  static constexpr const char* kNoTerminator = "在已接收数据大于设定值的情况下未找到终止因子，已放弃接收";
  static constexpr const char* kSendTooLong = "发送的数据长度大于适配器设定的最大值，接收方可能会抛弃。";

  /// The terminator is the UTF-8 bytes of `terminator`. ArgumentException when it is empty, as for
  /// the other constructor.
  explicit TerminatorPackageAdapter(std::string_view terminator);
  TerminatorPackageAdapter(int32_t minSize, std::span<const uint8_t> terminatorCode);

  bool CanSplicingSend() const override { return true; }
  bool CanSendRequestInfo() const override { return false; }

  const std::vector<uint8_t>& TerminatorCode() const { return m_terminatorCode; }
  /// Kept for callers that set it; the framing does not use it.
  int32_t MinSize() const { return m_minSize.load(std::memory_order_relaxed); }
  void SetMinSize(int32_t value) { m_minSize.store(value, std::memory_order_relaxed); }
  /// Whether delivered messages end with the terminator (default false).
  bool ReserveTerminatorCode() const { return m_reserveTerminatorCode.load(std::memory_order_relaxed); }
  void SetReserveTerminatorCode(bool value) {
    m_reserveTerminatorCode.store(value, std::memory_order_relaxed);
  }

  /// Drops the bytes kept after the last terminator, then the base reset.
  void Reset() override;

 protected:
  void PreviewReceived(ByteBlock& block) override;
  void PreviewSend(std::span<const uint8_t> bytes) override;
  /// NotSupportedException.
  void PreviewSend(IRequestInfo& request) override;
  /// One message holding the segments in order, then the terminator.
  void PreviewSend(TransferBytes transferBytes) override;

 private:
  /// Delivers the messages that end at `ends` (the index of each terminator's last byte in
  /// `data`) and keeps what follows the last one.
  void Cut(std::span<const uint8_t> data, const std::vector<int32_t>& ends);
  /// Keeps `kept` (which holds `data`, the bytes after the last terminator) for the next receive.
  /// `searchFrom`: no terminator ends before this index of `data`.
  void Keep(std::unique_ptr<ByteBlock> kept, std::span<const uint8_t> data, size_t searchFrom,
            bool newMessage);
  void SendTerminated(std::span<const std::span<const uint8_t>> segments);

  const std::vector<uint8_t> m_terminatorCode;
  std::unique_ptr<ByteBlock> m_cache;  // the bytes after the last terminator, or null
  size_t m_searchFrom = 0;             // where the next search of the cache begins
  std::atomic<int32_t> m_minSize{0};
  std::atomic<bool> m_reserveTerminatorCode{false};
};

}  // namespace Corvane
