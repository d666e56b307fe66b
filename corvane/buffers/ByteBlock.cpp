#include <corvane/buffers/ByteBlock.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Corvane {

namespace {

constexpr float kMinRatio = 1.5f;
constexpr const char* kBlockName = "Corvane.Core.ByteBlock";
constexpr const char* kCapacityExceeded = "设置值超出容量";

std::atomic<float>& RatioSlot() {
  static std::atomic<float> ratio{kMinRatio};
  return ratio;
}

}  // namespace

namespace detail {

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

}  // namespace detail

ByteBlock::ByteBlock(int32_t byteSize, bool equalSize)
    : m_owned(BytePool::Default().GetByteCore(byteSize, equalSize)),
      m_data(m_owned.data()),
      m_capacity(byteSize),
      m_needDis(true) {}

ByteBlock::ByteBlock(std::span<uint8_t> bytes)
    : m_data(bytes.data()),
      m_capacity(static_cast<int32_t>(bytes.size())),
      m_length(static_cast<int64_t>(bytes.size())) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentOutOfRangeException("数组过长。", "bytes");
}

ByteBlock::~ByteBlock() {
  if (m_needDis && m_using) BytePool::Default().Recycle(std::move(m_owned));
}

float ByteBlock::Ratio() { return RatioSlot().load(std::memory_order_relaxed); }

void ByteBlock::SetRatio(float ratio) { RatioSlot().store(std::max(ratio, kMinRatio), std::memory_order_relaxed); }

void ByteBlock::Write(std::span<const uint8_t> buffer) {
  if (buffer.empty()) return;
  ThrowIfReleased();
  if (m_position < 0) throw ArgumentOutOfRangeException("位置不能为负数。", "Position");
  int64_t end = m_position + static_cast<int64_t>(buffer.size());
  if (end > INT32_MAX) throw ArgumentOutOfRangeException("数据超出了字节块的最大长度。", "count");
  if (end > m_capacity) {
    // Growth frees the old array, so a source inside it must be copied first.
    bool inside = buffer.data() >= m_data && buffer.data() < m_data + m_capacity;
    if (inside) {
      std::vector<uint8_t> copy(buffer.begin(), buffer.end());
      Grow(end);
      std::memcpy(m_data + m_position, copy.data(), copy.size());
    } else {
      Grow(end);
      std::memcpy(m_data + m_position, buffer.data(), buffer.size());
    }
  } else {
    std::memmove(m_data + m_position, buffer.data(), buffer.size());
  }
  m_position = end;
  m_length = std::max(m_length, m_position);
}

void ByteBlock::Grow(int64_t needed) {
  SetCapacity(static_cast<int32_t>(detail::GrownSize(m_capacity, needed, Ratio())), true);
}

int32_t ByteBlock::Read(std::span<uint8_t> buffer) {
  ThrowIfReleased();
  if (m_position < 0 || m_position > m_length) throw ArgumentOutOfRangeException("位置超出了数据的范围。", "Position");
  auto count = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), m_length - m_position));
  std::memcpy(buffer.data(), m_data + m_position, static_cast<size_t>(count));
  m_position += count;
  return count;
}

int32_t ByteBlock::Read(std::vector<uint8_t>& buffer, int32_t length) {
  if (length < 0) throw ArgumentOutOfRangeException("长度不能为负数。", "length");
  buffer.assign(static_cast<size_t>(length), 0);
  return Read(std::span<uint8_t>(buffer));
}

int64_t ByteBlock::Seek(int64_t offset, SeekOrigin origin) {
  ThrowIfReleased();
  switch (origin) {
    case SeekOrigin::Begin:
      m_position = offset;
      break;
    case SeekOrigin::Current:
      m_position += offset;
      break;
    case SeekOrigin::End:
      m_position = m_length + offset;
      break;
  }
  return m_position;
}

ByteBlock& ByteBlock::Seek(int32_t position) {
  m_position = position;
  return *this;
}

ByteBlock& ByteBlock::SeekToStart() {
  m_position = 0;
  return *this;
}

ByteBlock& ByteBlock::SeekToEnd() {
  m_position = m_length;
  return *this;
}

void ByteBlock::SetLength(int64_t length) {
  ThrowIfReleased();
  if (length < 0) throw ArgumentOutOfRangeException("长度不能为负数。", "value");
  if (length > m_capacity) throw ArgumentOutOfRangeException(kCapacityExceeded, "value");
  m_length = length;
}

void ByteBlock::Reset() {
  ThrowIfReleased();
  m_length = 0;
  m_position = 0;
}

void ByteBlock::Clear() {
  ThrowIfReleased();
  std::memset(m_data, 0, static_cast<size_t>(m_capacity));
}

void ByteBlock::SetCapacity(int32_t size, bool retainedData) {
  ThrowIfReleased();
  if (size < 0) throw ArgumentOutOfRangeException("容量不能为负数。", "size");
  if (retainedData && size < m_capacity) throw ArgumentOutOfRangeException("新容量小于现有数据。", "size");
  ByteArray fresh(static_cast<size_t>(size));
  if (retainedData) std::memcpy(fresh.data(), m_data, static_cast<size_t>(m_capacity));
  ByteArray old = std::exchange(m_owned, std::move(fresh));
  m_data = m_owned.data();
  m_capacity = size;
  m_length = std::min<int64_t>(m_length, size);
  if (m_needDis && !old.empty()) BytePool::Default().Recycle(std::move(old));
}

void ByteBlock::CheckRange(int64_t offset, int64_t length) const {
  ThrowIfReleased();
  if (offset < 0 || length < 0 || offset > m_capacity || m_capacity - offset < length) {
    throw ArgumentOutOfRangeException("偏移量和长度超出了数组的范围。", "offset");
  }
}

std::vector<uint8_t> ByteBlock::ToArray(int32_t offset, int32_t length) const {
  CheckRange(offset, length);
  return std::vector<uint8_t>(m_data + offset, m_data + offset + length);
}

std::vector<uint8_t> ByteBlock::ToArray(int32_t offset) const { return ToArray(offset, Len() - offset); }

std::vector<uint8_t> ByteBlock::ToArray() const { return ToArray(0, Len()); }

std::string ByteBlock::ToString(int32_t offset, int32_t length) const {
  CheckRange(offset, length);
  return Utf8::Decode(std::string_view(reinterpret_cast<const char*>(m_data) + offset, static_cast<size_t>(length)));
}

std::string ByteBlock::ToString(int32_t offset) const { return ToString(offset, Len() - offset); }

std::string ByteBlock::ToString() const { return ToString(0, Len()); }

void ByteBlock::Dispose(bool disposing) {
  if (m_holding) return;
  if (m_needDis) Release(&BytePool::Default());
  Stream::Dispose(disposing);
}

void ByteBlock::Dispose(BytePool& pool) {
  if (m_holding || !m_needDis) return;
  Release(&pool);
}

void ByteBlock::AbsoluteDispose() { Release(nullptr); }

void ByteBlock::Release(BytePool* pool) {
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

void ByteBlock::SetHolding(bool holding) {
  ThrowIfReleased();
  m_holding = holding;
  if (!holding) Dispose();
}

void ByteBlock::ThrowIfReleased() const {
  if (!m_using) throw ObjectDisposedException(detail::DisposedText(kBlockName));
}

void ByteBlock::CheckReadable(int64_t count) const {
  ThrowIfReleased();
  if (count < 0 || m_position < 0 || m_position > m_length || m_length - m_position < count) {
    throw IndexOutOfRangeException("读取超出了数据的长度。");
  }
}

const uint8_t* ByteBlock::TakeRaw(int64_t count) {
  CheckReadable(count);
  const uint8_t* at = m_data + m_position;
  m_position += count;
  return at;
}

}  // namespace Corvane
