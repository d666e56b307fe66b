#include <corvane/buffers/ByteBlock.h>

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

detail::GrowthRatio& RatioSlot() {
  static detail::GrowthRatio ratio;
  return ratio;
}

}  // namespace

ByteBlock::ByteBlock(int32_t byteSize, bool /*equalSize*/) : BlockCore(byteSize, "Corvane.Core.ByteBlock") {}

ByteBlock::ByteBlock(std::span<uint8_t> bytes) : BlockCore(bytes, true, "Corvane.Core.ByteBlock") {}

float ByteBlock::Ratio() {
  return RatioSlot().Get();
}

void ByteBlock::SetRatio(float ratio) {
  RatioSlot().Set(ratio);
}

int32_t ByteBlock::Read(std::vector<uint8_t>& buffer, int32_t length) {
  if (length < 0) throw ArgumentOutOfRangeException("长度不能为负数。", "length");
  buffer.assign(static_cast<size_t>(length), 0);
  return Read(std::span<uint8_t>(buffer));
}

ByteBlock& ByteBlock::Seek(int32_t position) {
  SetPosition(position);
  return *this;
}

ByteBlock& ByteBlock::SeekToEnd() {
  SetPosition(Length());
  return *this;
}

void ByteBlock::Dispose(bool disposing) {
  if (Holding()) return;
  DisposeInto(BytePool::Default());
  Stream::Dispose(disposing);
}

}  // namespace Corvane
