#include <corvane/buffers/ValueByteBlock.h>

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

std::atomic<float>& RatioSlot() {
  static std::atomic<float> ratio{1.5f};
  return ratio;
}

}  // namespace

ValueByteBlock::ValueByteBlock(int32_t byteSize, bool /*equalSize*/)
    : BlockCore(byteSize, "ValueByteBlock") {}

ValueByteBlock::ValueByteBlock(std::span<uint8_t> bytes) : BlockCore(bytes, false, "ValueByteBlock") {}

float ValueByteBlock::Ratio() {
  return RatioSlot().load(std::memory_order_relaxed);
}

void ValueByteBlock::SetRatio(float ratio) {
  RatioSlot().store(std::max(ratio, 1.5f), std::memory_order_relaxed);
}

}  // namespace Corvane
