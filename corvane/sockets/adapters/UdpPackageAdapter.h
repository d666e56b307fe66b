#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <corvane/core/utility/SequenceIDGenerator.h>
#include <corvane/sockets/adapters/UdpDataHandlingAdapter.h>
#include <corvane/sockets/adapters/UdpFrame.h>

namespace Corvane {

/// Carries messages of up to MaxPackageSize (1 MiB) over UDP by cutting each into numbered fragments
/// of at most MTU bytes (UdpFrame), reassembled on the receiving side per sender endpoint and
/// package ID and checked against the CRC-16 of the whole message.
///
/// Sending: a message longer than MaxPackageSize, or one that would need more than 65536
/// fragments, throws OverlengthException and sends nothing; an empty message sends nothing.
/// Fragments go out synchronously, in SN order, on the caller's thread.
///
/// Receiving: a package is delivered once all of its fragments 0..FIN are there, each once, their
/// payloads tiling the message exactly, and the CRC matches. Duplicates are ignored. A package that
/// grows beyond MaxPackageSize is dropped with the Error log line "数据长度大于设定的最大值。";
/// one still incomplete Timeout after its first fragment is dropped. Nothing else is reported.
///
/// Threads: receives may run on several threads at once; sends on any thread.
class UdpPackageAdapter : public UdpDataHandlingAdapter {
 public:
  static constexpr int32_t kDefaultMtu = 1472;
  static constexpr int32_t kMinMtu = UdpFrame::kHeaderLength + 1;
  static constexpr int64_t kMaxFragments = 65536;
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
  static constexpr const char* kReceiveTooLong = "数据长度大于设定的最大值。";

  UdpPackageAdapter();
  /// Drops the packages still being reassembled.
  ~UdpPackageAdapter() override;

  bool CanSendRequestInfo() const override { return false; }
  bool CanSplicingSend() const override { return true; }
  /// Pending packages stay: they complete or expire.
  void Reset() override {}

  /// The size of a full fragment datagram (default 1472); a value below 12 stores 1472.
  int32_t MTU() const { return m_mtu.load(std::memory_order_relaxed); }
  void SetMTU(int32_t value) {
    m_mtu.store(value < kMinMtu ? kDefaultMtu : value, std::memory_order_relaxed);
  }
  /// How long an incomplete package is kept after its first fragment (default 5000 ms).
  std::chrono::milliseconds Timeout() const { return std::chrono::milliseconds(m_timeoutMs.load()); }
  void SetTimeout(std::chrono::milliseconds value) { m_timeoutMs.store(value.count()); }
  /// The packages being reassembled.
  size_t PendingCount() const;

 protected:
  void PreviewReceived(const EndPoint& remote, ByteBlock& block) override;
  void PreviewSend(IRequestInfo& request) override;
  void PreviewSend(const EndPoint& endPoint, std::span<const uint8_t> bytes) override;
  void PreviewSend(const EndPoint& endPoint, TransferBytes transferBytes) override;

 private:
  class Store;

  std::shared_ptr<Store> m_store;
  SequenceIDGenerator m_ids;
  std::atomic<int32_t> m_mtu{kDefaultMtu};
  std::atomic<int64_t> m_timeoutMs{kDefaultTimeout.count()};
};

}  // namespace Corvane
