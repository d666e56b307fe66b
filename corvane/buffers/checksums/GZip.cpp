#include <corvane/buffers/checksums/GZip.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>

namespace Corvane::GZip {

namespace {

constexpr int32_t kChunkSize = 65536;
// zlib's window bits for a 32 KiB window, plus 16 for the gzip wrapper instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr const char* kTruncated = "GZip数据不完整。";
constexpr const char* kCorrupt = "GZip数据无效：";
constexpr const char* kCompressFailed = "GZip压缩失败：";

// One zlib stream, inflating or deflating; ended on every exit.
class ZStream {
 public:
  enum class Mode { Deflate, Inflate };

  explicit ZStream(Mode mode) : m_mode(mode) {
    int status = mode == Mode::Deflate ? deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                                      kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
                                       : inflateInit2(&m_z, kGzipWindowBits);
    if (status != Z_OK) throw CorvaneException("zlib初始化失败。");
  }
  ~ZStream() { m_mode == Mode::Deflate ? deflateEnd(&m_z) : inflateEnd(&m_z); }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  /// Hands zlib the next piece of `input` (zlib counts in 32 bits) once it has used the last one.
  void Feed(std::span<const uint8_t>& input) {
    if (m_z.avail_in != 0 || input.empty()) return;
    auto piece = input.first(std::min<size_t>(input.size(), UINT_MAX));
    m_z.next_in = const_cast<Bytef*>(piece.data());
    m_z.avail_in = static_cast<uInt>(piece.size());
    input = input.subspan(piece.size());
  }
  /// Bytes fed but not used yet.
  size_t Unused() const { return m_z.avail_in; }

  /// Runs one zlib step into `out`, writes what it produced to `block` and returns zlib's status.
  int Step(std::span<uint8_t> out, ByteBlock& block, int flush) {
    m_z.next_out = out.data();
    m_z.avail_out = static_cast<uInt>(out.size());
    int status = m_mode == Mode::Deflate ? deflate(&m_z, flush) : inflate(&m_z, flush);
    size_t produced = out.size() - m_z.avail_out;
    if (produced != 0) block.Write(out.first(produced));
    return status;
  }

  void Reset() { inflateReset(&m_z); }
  std::string Message() const { return m_z.msg ? m_z.msg : "zlib错误。"; }

 private:
  Mode m_mode;
  z_stream m_z{};
};

// A pooled scratch array, given back on every exit.
class Chunk {
 public:
  Chunk() : m_block(kChunkSize) {}
  std::span<uint8_t> Span() { return {m_block.Buffer(), static_cast<size_t>(kChunkSize)}; }

 private:
  ByteBlock m_block;
};

// Inflates one gzip member from the front of `input` (moved past it) into `block`.
void InflateMember(ZStream& z, std::span<const uint8_t>& input, std::span<uint8_t> out, ByteBlock& block) {
  for (;;) {
    z.Feed(input);
    int status = z.Step(out, block, Z_NO_FLUSH);
    if (status == Z_STREAM_END) return;
    // Output space is fresh at every step, so this means zlib wants input past the end of the data.
    if (status == Z_BUF_ERROR) throw FormatException(kTruncated);
    if (status != Z_OK) throw FormatException(kCorrupt + z.Message());
  }
}

int32_t BlockSizeFor(std::span<const uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX))
    throw ArgumentOutOfRangeException("数据过长。", "buffer");
  return static_cast<int32_t>(bytes.size());
}

template <class Fill>
std::vector<uint8_t> IntoNewArray(std::span<const uint8_t> input, Fill fill) {
  ByteBlock block(BlockSizeFor(input));
  fill(block, input);
  auto bytes = block.Span();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

void Compress(ByteBlock& byteBlock, std::span<const uint8_t> buffer) {
  ZStream z(ZStream::Mode::Deflate);
  Chunk chunk;
  for (;;) {
    z.Feed(buffer);
    int flush = buffer.empty() ? Z_FINISH : Z_NO_FLUSH;
    int status = z.Step(chunk.Span(), byteBlock, flush);
    if (status == Z_STREAM_END) return;
    if (status != Z_OK && status != Z_BUF_ERROR) throw CorvaneException(kCompressFailed + z.Message());
  }
}

std::vector<uint8_t> Compress(std::span<const uint8_t> buffer) {
  return IntoNewArray(buffer,
                      [](ByteBlock& block, std::span<const uint8_t> input) { Compress(block, input); });
}

void Decompress(ByteBlock& byteBlock, std::span<const uint8_t> data) {
  ZStream z(ZStream::Mode::Inflate);
  Chunk chunk;
  // gzip members may follow each other (RFC 1952); every one must be complete.
  for (;;) {
    InflateMember(z, data, chunk.Span(), byteBlock);
    if (z.Unused() == 0 && data.empty()) return;
    z.Reset();
  }
}

std::vector<uint8_t> Decompress(std::span<const uint8_t> data) {
  return IntoNewArray(data,
                      [](ByteBlock& block, std::span<const uint8_t> input) { Decompress(block, input); });
}

}  // namespace Corvane::GZip
