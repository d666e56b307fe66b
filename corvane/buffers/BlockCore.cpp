#include <corvane/buffers/BlockCore.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <corvane/buffers/ByteCodec.h>
#include <corvane/buffers/Utf8.h>

namespace Corvane::detail {

namespace {

constexpr const char* kCapacityExceeded = "设置值超出容量";

}  // namespace

std::string DisposedText(const std::string& objectName) {
  return "无法访问已释放的对象。对象名:“" + objectName + "”。";
}

int64_t GrownSize(int64_t capacity, int64_t needed, float ratio) {
  int64_t size = capacity;
  while (size < needed) {
    float product = static_cast<float>(size) * ratio;
    int64_t next = product >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(product);
    if (next <= size) return needed;  // 0 and 1 do not grow by multiplication
    size = next;
  }
  return size;
}

BlockCore::BlockCore(int32_t byteSize, const char* objectName)
    : m_owned(BytePool::Default().GetByteCore(byteSize)),
      m_data(m_owned.data()),
      m_capacity(byteSize),
      m_needDis(true),
      m_objectName(objectName) {}

BlockCore::BlockCore(std::span<uint8_t> bytes, bool lengthIsSize, const char* objectName)
    : m_data(bytes.data()),
      m_capacity(static_cast<int32_t>(bytes.size())),
      m_boundedByLength(lengthIsSize),
      m_dis(lengthIsSize ? 1 : 0),  // a value view is never released, not even absolutely
      m_length(lengthIsSize ? static_cast<int64_t>(bytes.size()) : 0),
      m_objectName(objectName) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentOutOfRangeException("数组过长。", "bytes");
}

BlockCore::BlockCore(BlockCore&& other) noexcept
    : m_owned(std::move(other.m_owned)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_needDis(std::exchange(other.m_needDis, false)),
      m_boundedByLength(other.m_boundedByLength),
      m_dis(other.m_dis.load()),
      m_holding(std::exchange(other.m_holding, false)),
      m_using(std::exchange(other.m_using, false)),
      m_length(std::exchange(other.m_length, 0)),
      m_position(std::exchange(other.m_position, 0)),
      m_objectName(other.m_objectName) {}

BlockCore::~BlockCore() {
  if (m_needDis && m_using) BytePool::Default().Recycle(std::move(m_owned));
}

void BlockCore::WriteGrowing(std::span<const uint8_t> buffer, float ratio) {
  if (buffer.empty()) return;
  ThrowIfReleased();
  if (m_position < 0) throw ArgumentOutOfRangeException("位置不能为负数。", "Position");
  int64_t end = m_position + static_cast<int64_t>(buffer.size());
  if (end > INT32_MAX) throw ArgumentOutOfRangeException("数据超出了字节块的最大长度。", "count");
  if (end > m_capacity) {
    // Growth frees the old array, so a source inside it must be copied first.
    bool inside = buffer.data() >= m_data && buffer.data() < m_data + m_capacity;
    std::vector<uint8_t> copy;
    if (inside) {
      copy.assign(buffer.begin(), buffer.end());
      buffer = copy;
    }
    Grow(end, ratio);
    std::memcpy(m_data + m_position, buffer.data(), buffer.size());
  } else {
    std::memmove(m_data + m_position, buffer.data(), buffer.size());
  }
  m_position = end;
  m_length = std::max(m_length, m_position);
}

void BlockCore::Grow(int64_t needed, float ratio) {
  SetCapacity(static_cast<int32_t>(GrownSize(m_capacity, needed, ratio)), true);
}

int32_t BlockCore::ReadBytes(std::span<uint8_t> buffer) {
  ThrowIfReleased();
  if (m_position < 0 || m_position > m_length)
    throw ArgumentOutOfRangeException("位置超出了数据的范围。", "Position");
  auto count =
      static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), m_length - m_position));
  if (count == 0) return 0;  // an empty buffer may have no storage at all
  std::memcpy(buffer.data(), m_data + m_position, static_cast<size_t>(count));
  m_position += count;
  return count;
}

int64_t BlockCore::Seek(int64_t offset, int origin) {
  ThrowIfReleased();
  switch (origin) {
    case 0:
      m_position = offset;
      break;
    case 1:
      m_position += offset;
      break;
    case 2:
      m_position = m_length + offset;
      break;
    default:
      break;
  }
  return m_position;
}

void BlockCore::SetLength(int64_t length) {
  ThrowIfReleased();
  if (length < 0) throw ArgumentOutOfRangeException("长度不能为负数。", "value");
  if (length > m_capacity) throw ArgumentOutOfRangeException(kCapacityExceeded, "value");
  m_length = length;
}

void BlockCore::Reset() {
  ThrowIfReleased();
  m_length = 0;
  m_position = 0;
}

void BlockCore::Clear() {
  ThrowIfReleased();
  std::memset(m_data, 0, static_cast<size_t>(m_capacity));
}

void BlockCore::SetCapacity(int32_t size, bool retainedData) {
  ThrowIfReleased();
  if (size < 0) throw ArgumentOutOfRangeException("容量不能为负数。", "size");
  if (retainedData && size < m_capacity) throw ArgumentOutOfRangeException("新容量小于现有数据。", "size");
  // A pooled block grows into a pooled array, as it gives its old one back to the pool.
  ByteArray fresh = m_needDis ? BytePool::Default().GetByteCore(size) : ByteArray(static_cast<size_t>(size));
  if (retainedData && m_capacity > 0) std::memcpy(fresh.data(), m_data, static_cast<size_t>(m_capacity));
  ByteArray old = std::exchange(m_owned, std::move(fresh));
  m_data = m_owned.data();
  m_capacity = size;
  m_boundedByLength = true;
  m_length = std::min<int64_t>(m_length, size);
  if (m_needDis && !old.empty()) BytePool::Default().Recycle(std::move(old));
}

void BlockCore::CheckRange(int64_t offset, int64_t length) const {
  ThrowIfReleased();
  if (offset < 0 || length < 0 || offset > m_capacity || m_capacity - offset < length) {
    throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
  }
}

std::vector<uint8_t> BlockCore::ToArray(int32_t offset, int32_t length) const {
  CheckRange(offset, length);
  return std::vector<uint8_t>(m_data + offset, m_data + offset + length);
}

std::string BlockCore::ToString(int32_t offset, int32_t length) const {
  CheckRange(offset, length);
  return Utf8::Decode(
      std::string_view(reinterpret_cast<const char*>(m_data) + offset, static_cast<size_t>(length)));
}

void BlockCore::DisposeInto(BytePool& pool) {
  if (m_holding || !m_needDis) return;
  Release(&pool);
}

void BlockCore::Release(BytePool* pool) {
  if (m_dis.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  ByteArray array = std::move(m_owned);
  m_owned = {};
  m_data = nullptr;
  m_capacity = 0;
  m_length = 0;
  m_position = 0;
  m_using = false;
  m_holding = false;
  if (pool != nullptr && m_needDis) pool->Recycle(std::move(array));
}

void BlockCore::SetHolding(bool holding) {
  ThrowIfReleased();
  m_holding = holding;
  if (!holding) DisposeInto(BytePool::Default());
}

void BlockCore::ThrowIfReleased() const {
  if (!m_using) throw ObjectDisposedException(DisposedText(m_objectName));
}

void BlockCore::CheckReadable(int64_t count) const {
  ThrowIfReleased();
  int64_t limit = m_boundedByLength ? m_length : m_capacity;
  if (count < 0 || m_position < 0 || m_position > limit || limit - m_position < count) {
    throw IndexOutOfRangeException("读取超出了数据的长度。");
  }
}

const uint8_t* BlockCore::TakeRaw(int64_t count) {
  CheckReadable(count);
  const uint8_t* at = m_data + m_position;
  m_position += count;
  return at;
}

}  // namespace Corvane::detail
