#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <corvane/buffers/CorvaneBitConverter.h>
#include <corvane/sockets/adapters/AdapterTexts.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

namespace {

int64_t HeaderLimit(FixedHeaderType type) {
  switch (type) {
    case FixedHeaderType::Byte:
      return std::numeric_limits<uint8_t>::max();
    case FixedHeaderType::Ushort:
      return std::numeric_limits<uint16_t>::max();
    case FixedHeaderType::Int:
      break;
  }
  return std::numeric_limits<int32_t>::max();
}

}  // namespace

void FixedHeaderPackageAdapter::Reset() {
  m_headerLength = 0;
  m_body.Clear();
  DataHandlingAdapter::Reset();
}

void FixedHeaderPackageAdapter::PreviewReceived(ByteBlock& block) {
  ResetWhenCacheExpired();
  auto data = block.Span();
  if (m_headerLength > 0) {
    data = data.subspan(ContinueHeader(data));
  } else if (m_body.Active()) {
    data = data.subspan(FillBody(data, false));
  }
  Cut(data);
}

size_t FixedHeaderPackageAdapter::ContinueHeader(std::span<const uint8_t> data) {
  const size_t width = static_cast<size_t>(HeaderWidth());
  const size_t taken = std::min(width - std::min(width, m_headerLength), data.size());
  if (taken > 0) std::memcpy(m_header.data() + m_headerLength, data.data(), taken);
  m_headerLength += taken;
  if (m_headerLength < width) {
    TouchCache(false);
    return taken;
  }
  m_headerLength = 0;
  const int32_t length = ReadLength(m_header.data());
  return taken + StartBody(length, data.subspan(taken), false);
}

size_t FixedHeaderPackageAdapter::FillBody(std::span<const uint8_t> data, bool newMessage) {
  const size_t taken = m_body.Append(data);
  if (m_body.Complete()) {
    Deliver(m_body.Take());
  } else {
    TouchCache(newMessage);
  }
  return taken;
}

size_t FixedHeaderPackageAdapter::StartBody(int32_t length, std::span<const uint8_t> data, bool newMessage) {
  m_body.Begin(length);
  return FillBody(data, newMessage);
}

void FixedHeaderPackageAdapter::Cut(std::span<const uint8_t> data) {
  const size_t width = static_cast<size_t>(HeaderWidth());
  while (!data.empty() && !DisposedValue()) {
    if (data.size() < width) {
      std::memcpy(m_header.data(), data.data(), data.size());
      m_headerLength = data.size();
      TouchCache(true);
      return;
    }
    const int32_t length = ReadLength(data.data());
    data = data.subspan(width);
    data = data.subspan(StartBody(length, data, true));
  }
}

int32_t FixedHeaderPackageAdapter::ReadLength(const uint8_t* header) const {
  const auto& converter = CorvaneBitConverter::Default();
  int32_t length = 0;
  switch (FixedHeaderType()) {
    case ::Corvane::FixedHeaderType::Byte:
      length = header[0];
      break;
    case ::Corvane::FixedHeaderType::Ushort:
      length = converter.Get<uint16_t>(header);
      break;
    case ::Corvane::FixedHeaderType::Int:
      length = converter.Get<int32_t>(header);
      if (length < 0) throw FormatException(kBadLength);
      break;
  }
  if (length < MinPackageSize()) throw FormatException(kReceiveTooShort);
  if (length > MaxPackageSize()) throw OverlengthException(kReceiveTooLong);
  return length;
}

void FixedHeaderPackageAdapter::Deliver(std::unique_ptr<ByteBlock> body) {
  if (DisposedValue()) return;
  DeliverPacket(body.get(), nullptr);
}

void FixedHeaderPackageAdapter::CheckSendLength(int64_t length) const {
  if (length < MinPackageSize()) throw ArgumentOutOfRangeException(kSendTooShort, "length");
  if (length > MaxPackageSize() || length > HeaderLimit(FixedHeaderType())) {
    throw OverlengthException(AdapterTexts::kSendTooLong);
  }
}

std::unique_ptr<ByteBlock> FixedHeaderPackageAdapter::NewFrame(int64_t bodyLength) const {
  CheckSendLength(bodyLength);
  const int32_t width = HeaderWidth();
  const auto length = static_cast<int32_t>(bodyLength);
  auto frame = std::make_unique<ByteBlock>(width + length);
  std::array<uint8_t, kMaxHeaderWidth> header{};
  const auto& converter = CorvaneBitConverter::Default();
  switch (FixedHeaderType()) {
    case ::Corvane::FixedHeaderType::Byte:
      header[0] = static_cast<uint8_t>(length);
      break;
    case ::Corvane::FixedHeaderType::Ushort:
      converter.Put(static_cast<uint16_t>(length), header.data());
      break;
    case ::Corvane::FixedHeaderType::Int:
      converter.Put(length, header.data());
      break;
  }
  frame->Write(std::span<const uint8_t>(header.data(), static_cast<size_t>(width)));
  return frame;
}

void FixedHeaderPackageAdapter::PreviewSend(std::span<const uint8_t> bytes) {
  auto frame = NewFrame(static_cast<int64_t>(bytes.size()));
  frame->Write(bytes);
  GoSend(frame->Span());
}

void FixedHeaderPackageAdapter::PreviewSend(IRequestInfo& /*request*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

void FixedHeaderPackageAdapter::PreviewSend(TransferBytes transferBytes) {
  if (transferBytes.empty()) return;
  int64_t total = 0;
  for (const auto& segment : transferBytes) total += static_cast<int64_t>(segment.size());
  auto frame = NewFrame(total);
  for (const auto& segment : transferBytes) frame->Write(segment);
  GoSend(frame->Span());
}

}  // namespace Corvane
