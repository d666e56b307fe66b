#include <corvane/sockets/adapters/CustomDataHandlingAdapter.h>

#include <algorithm>

#include <corvane/sockets/adapters/AdapterTexts.h>

namespace Corvane::detail {

void FilterLoopAdapter::Reset() {
  m_tempBlock.reset();
  DropRequest();
  m_needReset = true;
  DataHandlingAdapter::Reset();
}

void FilterLoopAdapter::PreviewReceived(ByteBlock& block) {
  if (m_needReset) {
    Reset();
  } else {
    ResetWhenCacheExpired();
  }
  m_needReset = false;
  const bool inMessageBefore = m_tempBlock != nullptr || InMessage();
  if (!m_tempBlock) {
    Parse(block, nullptr, inMessageBefore);
    return;
  }
  // The cache leaves the state while it is parsed, so a reset from a handler cannot free it.
  auto cached = std::move(m_tempBlock);
  cached->SetPos(cached->Len());
  cached->Write(block.Span());
  ByteBlock& parsed = *cached;
  Parse(parsed, std::move(cached), inMessageBefore);
}

void FilterLoopAdapter::Parse(ByteBlock& block, std::unique_ptr<ByteBlock> owned, bool inMessageBefore) {
  block.SetPos(0);
  int32_t tempCapacity = kDefaultTempCapacity;
  int32_t callsWithoutProgress = 0;
  bool messageEnded = false;  // a later message may have begun in this block
  while (block.Pos() < block.Len() && !m_needReset && !DisposedValue()) {
    tempCapacity = kDefaultTempCapacity;
    const int32_t before = block.Pos();
    const FilterResult result = FilterNext(block, tempCapacity);
    if (result == FilterResult::Cache) break;
    if (block.Pos() > before) {
      callsWithoutProgress = 0;
    } else if (++callsWithoutProgress > kMaxCallsWithoutProgress) {
      throw InvalidOperationException(kFilterStuck);
    }
    if (result == FilterResult::Success) {
      messageEnded = true;
      DeliverRequest();
    } else {
      messageEnded = messageEnded || !InMessage();
      TouchCache(false);
    }
  }
  // A reset under way drops the rest of this block.
  if (m_needReset || DisposedValue()) return;
  if (block.Pos() < block.Len()) KeepRest(block, std::move(owned), tempCapacity);
  if (m_needReset) return;
  if (m_tempBlock || InMessage()) TouchCache(!inMessageBefore || messageEnded);
}

void FilterLoopAdapter::KeepRest(ByteBlock& block, std::unique_ptr<ByteBlock> owned, int32_t tempCapacity) {
  const int32_t rest = block.Len() - block.Pos();
  if (owned && block.Pos() == 0) {
    // Nothing was consumed: the cache stays as it is instead of being copied at every receive.
    m_tempBlock = std::move(owned);
  } else {
    // The filter's capacity wish may come from a peer's length, so the limit bounds it.
    const int32_t capacity = std::max(rest, std::min(tempCapacity, std::max(MaxPackageSize(), 0)));
    auto kept = std::make_unique<ByteBlock>(std::max(capacity, 1));
    kept->Write(block.Span().subspan(static_cast<size_t>(block.Pos())));
    m_tempBlock = std::move(kept);
  }
  if (rest > MaxPackageSize()) OnError(kCacheTooLong, true, true);
}

void FilterLoopAdapter::PreviewSend(IRequestInfo& /*request*/) {}

void FilterLoopAdapter::PreviewSend(TransferBytes /*transferBytes*/) {
  throw NotSupportedException(AdapterTexts::kNotImplemented);
}

std::span<const uint8_t> Take(ByteBlock& block, int32_t count) {
  if (count < 0 || count > block.CanReadLen()) throw IndexOutOfRangeException("读取的长度超出了可读数据。");
  std::span<const uint8_t> bytes(block.Buffer() + block.Pos(), static_cast<size_t>(count));
  block.SetPos(block.Pos() + count);
  return bytes;
}

int64_t CheckedBodyLength(int64_t length) {
  if (length < 0) throw FormatException("请求的数据体长度不能为负数，已放弃接收");
  return length;
}

}  // namespace Corvane::detail
