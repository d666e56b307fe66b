#include <corvane/sockets/adapters/FixedSizePackageAdapter.h>

#include <cstring>

#include <corvane/sockets/adapters/AdapterTexts.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

FixedSizePackageAdapter::FixedSizePackageAdapter(int32_t fixedSize) : m_fixedSize(fixedSize) {
  // A record of no bytes would never let the cutting loop advance.
  if (fixedSize < 1) throw ArgumentOutOfRangeException("FixedSize必须大于0。", "fixedSize");
}

void FixedSizePackageAdapter::Reset() {
  m_partial.Clear();
  DataHandlingAdapter::Reset();
}

void FixedSizePackageAdapter::PreviewReceived(ByteBlock& block) {
  ResetWhenCacheExpired();
  auto data = block.Span();
  if (m_partial.Active()) data = data.subspan(FillRecord(data, false));
  Cut(data);
}

size_t FixedSizePackageAdapter::FillRecord(std::span<const uint8_t> data, bool newMessage) {
  const size_t taken = m_partial.Append(data);
  if (m_partial.Complete()) {
    Deliver(m_partial.Take());
  } else {
    TouchCache(newMessage);
  }
  return taken;
}

void FixedSizePackageAdapter::Cut(std::span<const uint8_t> data) {
  while (!data.empty() && !DisposedValue()) {
    m_partial.Begin(m_fixedSize);
    data = data.subspan(FillRecord(data, true));
  }
}

void FixedSizePackageAdapter::Deliver(std::unique_ptr<ByteBlock> record) {
  if (DisposedValue()) return;
  DeliverPacket(record.get(), nullptr);
}

std::unique_ptr<ByteBlock> FixedSizePackageAdapter::NewRecord(int64_t dataLength) const {
  if (dataLength > m_fixedSize) throw OverlengthException(kSendTooLong);
  return std::make_unique<ByteBlock>(m_fixedSize);
}

void FixedSizePackageAdapter::SendPadded(ByteBlock& record) {
  // Pooled arrays hold old bytes, so the padding is written, never assumed.
  const int32_t length = record.Len();
  std::memset(record.Buffer() + length, 0, static_cast<size_t>(m_fixedSize - length));
  record.SetLength(m_fixedSize);
  GoSend(record.Span());
}

void FixedSizePackageAdapter::PreviewSend(std::span<const uint8_t> bytes) {
  auto record = NewRecord(static_cast<int64_t>(bytes.size()));
  record->Write(bytes);
  SendPadded(*record);
}

void FixedSizePackageAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void FixedSizePackageAdapter::PreviewSend(TransferBytes transferBytes) {
  int64_t total = 0;
  for (const auto& segment : transferBytes) total += static_cast<int64_t>(segment.size());
  auto record = NewRecord(total);
  for (const auto& segment : transferBytes) record->Write(segment);
  SendPadded(*record);
}

}  // namespace Corvane
