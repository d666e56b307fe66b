#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/queues/IQueueData.h>

namespace Corvane {

/// One item of a send queue: a slice of bytes that the item owns, so that the caller may reuse its
/// own buffer as soon as the item is queued.
class QueueDataBytes : public IQueueData {
 public:
  /// Takes `buffer` and refers to `length` bytes of it from `offset`.
  QueueDataBytes(std::vector<uint8_t> buffer, int32_t offset, int32_t length)
      : m_buffer(std::move(buffer)), m_offset(offset), m_length(length) {
    if (offset < 0 || length < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > m_buffer.size()) {
      throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
    }
  }
  explicit QueueDataBytes(std::vector<uint8_t> buffer) : QueueDataBytes(std::move(buffer), 0, 0) {
    m_length = static_cast<int32_t>(m_buffer.size());
  }
  /// An item over a copy of `length` bytes of `buffer` from `offset`.
  static QueueDataBytes CreateNew(std::span<const uint8_t> buffer, int32_t offset, int32_t length) {
    if (offset < 0 || length < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > buffer.size()) {
      throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
    }
    auto slice = buffer.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
    return QueueDataBytes(std::vector<uint8_t>(slice.begin(), slice.end()));
  }

  const std::vector<uint8_t>& Buffer() const { return m_buffer; }
  int32_t Offset() const { return m_offset; }
  int32_t Length() const { return m_length; }
  std::span<const uint8_t> Data() const {
    return std::span<const uint8_t>(m_buffer).subspan(static_cast<size_t>(m_offset),
                                                      static_cast<size_t>(m_length));
  }
  int32_t Size() const override { return m_length; }

 private:
  std::vector<uint8_t> m_buffer;
  int32_t m_offset;
  int32_t m_length;
};

}  // namespace Corvane
