#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include <corvane/buffers/ByteBlock.h>

namespace Corvane::detail {

/// A message of known length whose bytes arrive in pieces, as the length-framed adapters keep it
/// between receives. The length comes from the peer, so the storage grows with what arrives, to at
/// most kGrowth times the bytes received: a header alone never makes the receiver reserve the
/// whole message. Receive path only.
class PartialMessage {
 public:
  static constexpr int32_t kFirstCapacity = 64 * 1024;
  static constexpr int64_t kGrowth = 8;

  /// A block for a message of `length` bytes, before any of them has arrived.
  static std::unique_ptr<ByteBlock> NewBlock(int64_t length) {
    return std::make_unique<ByteBlock>(static_cast<int32_t>(std::clamp<int64_t>(length, 1, kFirstCapacity)));
  }
  /// Makes room in `block`, meant for `length` bytes, for `needed` of them.
  static void Reserve(ByteBlock& block, int64_t length, int64_t needed) {
    if (needed <= block.Capacity()) return;
    block.SetCapacity(static_cast<int32_t>(std::min(length, needed * kGrowth)), true);
  }

  bool Active() const { return m_block != nullptr; }
  /// Starts a message of `length` bytes (0 or more).
  void Begin(int32_t length) {
    m_block = NewBlock(length);
    m_length = length;
    m_missing = length;
  }
  /// Appends what the message still lacks from the front of `data`; returns the bytes taken.
  size_t Append(std::span<const uint8_t> data) {
    const size_t taken =
        data.size() < static_cast<size_t>(m_missing) ? data.size() : static_cast<size_t>(m_missing);
    Reserve(*m_block, m_length, m_block->Len() + static_cast<int64_t>(taken));
    m_block->Write(data.first(taken));
    m_missing -= static_cast<int32_t>(taken);
    return taken;
  }
  bool Complete() const { return m_missing == 0; }
  /// The bytes the message holds storage for.
  int32_t Reserved() const { return m_block ? m_block->Capacity() : 0; }
  /// The message; the state is idle again.
  std::unique_ptr<ByteBlock> Take() {
    m_missing = 0;
    return std::move(m_block);
  }
  void Clear() {
    m_block.reset();
    m_missing = 0;
  }

 private:
  std::unique_ptr<ByteBlock> m_block;
  int32_t m_length = 0;
  int32_t m_missing = 0;
};

}  // namespace Corvane::detail
