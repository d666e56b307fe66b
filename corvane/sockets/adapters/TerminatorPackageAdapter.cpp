#include <corvane/sockets/adapters/TerminatorPackageAdapter.h>

#include <algorithm>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/sockets/adapters/AdapterTexts.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

namespace {

std::vector<uint8_t> CheckedTerminator(std::span<const uint8_t> code) {
  // An empty terminator would end a message at every byte without consuming any.
  if (code.empty()) throw ArgumentException("终止因子不能为空。", "terminatorCode");
  return {code.begin(), code.end()};
}

std::span<const uint8_t> Utf8Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::unique_ptr<ByteBlock> CopyOf(std::span<const uint8_t> bytes) {
  auto block = std::make_unique<ByteBlock>(static_cast<int32_t>(std::max<size_t>(bytes.size(), 1)));
  block->Write(bytes);
  return block;
}

}  // namespace

TerminatorPackageAdapter::TerminatorPackageAdapter(std::string_view terminator)
    : TerminatorPackageAdapter(0, Utf8Bytes(terminator)) {}

TerminatorPackageAdapter::TerminatorPackageAdapter(int32_t minSize, std::span<const uint8_t> terminatorCode)
    : m_terminatorCode(CheckedTerminator(terminatorCode)), m_minSize(minSize) {}

void TerminatorPackageAdapter::Reset() {
  m_cache.reset();
  m_searchFrom = 0;
  DataHandlingAdapter::Reset();
}

void TerminatorPackageAdapter::PreviewReceived(ByteBlock& block) {
  ResetWhenCacheExpired();
  // The cache leaves the adapter's state before any message is delivered, so a handler that resets
  // or replaces the adapter cannot free the bytes being cut.
  std::unique_ptr<ByteBlock> cache = std::move(m_cache);
  std::span<const uint8_t> data = block.Span();
  size_t searchFrom = 0;
  if (cache) {
    cache->SetPos(cache->Len());
    cache->Write(data);
    data = cache->Span();
    searchFrom = m_searchFrom;
  }
  m_searchFrom = 0;
  auto ends = IndexOfInclude(data, static_cast<int32_t>(searchFrom), static_cast<int32_t>(data.size()),
                             m_terminatorCode);
  if (!ends.empty()) {
    Cut(data, ends);
    return;
  }
  const bool newMessage = cache == nullptr;
  if (newMessage) cache = CopyOf(data);
  Keep(std::move(cache), data, searchFrom, newMessage);
}

void TerminatorPackageAdapter::Cut(std::span<const uint8_t> data, const std::vector<int32_t>& ends) {
  const size_t terminatorLength = ReserveTerminatorCode() ? 0 : m_terminatorCode.size();
  size_t start = 0;
  for (int32_t last : ends) {
    if (DisposedValue()) return;
    const size_t end = static_cast<size_t>(last) + 1;
    auto message = CopyOf(data.subspan(start, end - terminatorLength - start));
    start = end;
    DeliverPacket(message.get(), nullptr);
  }
  if (start == data.size() || DisposedValue()) return;
  auto tail = data.subspan(start);
  Keep(CopyOf(tail), tail, 0, true);
}

void TerminatorPackageAdapter::Keep(std::unique_ptr<ByteBlock> kept, std::span<const uint8_t> data,
                                    size_t searchFrom, bool newMessage) {
  if (data.size() > static_cast<size_t>(std::max(MaxPackageSize(), 0))) {
    OnError(kNoTerminator, true, true);
    return;
  }
  // A terminator completed by later bytes begins at most its length - 1 bytes before the end.
  const size_t overlap = m_terminatorCode.size() - 1;
  m_searchFrom = std::max(searchFrom, data.size() > overlap ? data.size() - overlap : 0);
  m_cache = std::move(kept);
  TouchCache(newMessage);
}

void TerminatorPackageAdapter::SendTerminated(std::span<const std::span<const uint8_t>> segments) {
  int64_t total = 0;
  for (const auto& segment : segments) total += static_cast<int64_t>(segment.size());
  if (total > MaxPackageSize()) throw OverlengthException(kSendTooLong);
  ByteBlock message(static_cast<int32_t>(total + static_cast<int64_t>(m_terminatorCode.size())));
  for (const auto& segment : segments) message.Write(segment);
  message.Write(m_terminatorCode);
  GoSend(message.Span());
}

void TerminatorPackageAdapter::PreviewSend(std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> segments[] = {bytes};
  SendTerminated(segments);
}

void TerminatorPackageAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void TerminatorPackageAdapter::PreviewSend(TransferBytes transferBytes) {
  SendTerminated(transferBytes);
}

}  // namespace Corvane
