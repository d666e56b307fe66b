/*
 * Forwards construction to BlockCore and keeps one growth ratio shared by all value byte blocks.
 */
#include <corvane/buffers/ValueByteBlock.h>

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

detail::GrowthRatio& RatioSlot() {
  static detail::GrowthRatio ratio;
  return ratio;
}

}  // namespace

// The equalSize argument is ignored.
ValueByteBlock::ValueByteBlock(int32_t byteSize, bool /*equalSize*/)
    : BlockCore(byteSize, "ValueByteBlock") {}

// Works over the caller's array, which must outlive the block's use of it.
ValueByteBlock::ValueByteBlock(std::span<uint8_t> bytes) : BlockCore(bytes, false, "ValueByteBlock") {}

float ValueByteBlock::Ratio() {
  return RatioSlot().Get();
}

void ValueByteBlock::SetRatio(float ratio) {
  RatioSlot().Set(ratio);
}

}  // namespace Corvane
