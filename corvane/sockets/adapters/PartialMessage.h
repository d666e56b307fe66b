#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/buffers/ByteBlock.h>

namespace Corvane::detail {

/// A message of known length whose bytes arrive in pieces, as the length-framed adapters keep it
/// between receives. Receive path only.
class PartialMessage {
 public:
  bool Active() const { return m_block != nullptr; }
  /// Starts a message of `length` bytes (0 or more).
  void Begin(int32_t length) {
    m_block = std::make_unique<ByteBlock>(length > 0 ? length : 1);
    m_missing = length;
  }
  /// Appends what the message still lacks from the front of `data`; returns the bytes taken.
  size_t Append(std::span<const uint8_t> data) {
    const size_t taken =
        data.size() < static_cast<size_t>(m_missing) ? data.size() : static_cast<size_t>(m_missing);
    m_block->Write(data.first(taken));
    m_missing -= static_cast<int32_t>(taken);
    return taken;
  }
  bool Complete() const { return m_missing == 0; }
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
  int32_t m_missing = 0;
};

}  // namespace Corvane::detail
