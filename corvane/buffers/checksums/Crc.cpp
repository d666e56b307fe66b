/*
 * Computes cyclic redundancy checks of 4 to 32 bits from parameter sets fixed at compile time.
 * Each public function names one Model and passes its arguments to Run, which has RangeOf resolve
 * the byte range, lets Engine compute the value and cuts that into bytes. Engine chooses the
 * reflected or the unreflected path with if constexpr, and both look up a 256-entry table built
 * for that Model. The tables are constants and no other state outlives a call, so calls need no
 * particular order.
 */
#include <corvane/buffers/checksums/Crc.h>

#include <array>

namespace Corvane::Crc {

namespace {

// A CRC as the published catalogue describes one: the generator in its normal (unreflected) form.
struct Model {
  int width;
  uint32_t generator;
  uint32_t initial;
  bool reflected;
  uint32_t finalXor;
};

// Mirrors the low `width` bits and drops the rest: the 4-bit generator 0x3 (0011) becomes 0xC
// (1100).
constexpr uint32_t Reflect(uint32_t value, int width) {
  uint32_t reflected = 0;
  for (int bit = 0; bit < width; ++bit) {
    if ((value >> bit) & 1u) reflected |= 1u << (width - 1 - bit);
  }
  return reflected;
}

constexpr uint32_t LowMask(int width) {
  // Shifting a 32-bit value by 32 is undefined, so the full width has its own case; width 5 gives
  // 0x1F.
  return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// Runs a model a byte at a time through a table of its bit-by-bit steps. A reflected register
// shifts toward its low bit; an unreflected one toward its high bit, and one narrower than a
// byte runs in the top bits of a byte and is shifted down at the end.
template <Model M>
class Engine {
 public:
  static uint32_t Compute(std::span<const uint8_t> bytes) {
    uint32_t reg;
    if constexpr (M.reflected) {
      // The initial value is loaded as given, not mirrored like the generator, so a reflected
      // Model must state it in the register's own bit order. The reflected ones below use all
      // zeros or all ones, which read the same both ways.
      reg = M.initial;
      for (uint8_t byte : bytes) reg = (reg >> 8) ^ kTable[(reg ^ byte) & 0xFFu];
    } else {
      reg = M.initial << kAlign;
      for (uint8_t byte : bytes) {
        reg = ((reg << 8) & kMask) ^ kTable[((reg >> (kRegisterWidth - 8)) ^ byte) & 0xFFu];
      }
      // The final XOR is stated for the unaligned value, so the register has to come down first.
      reg >>= kAlign;
    }
    return (reg ^ M.finalXor) & LowMask(M.width);
  }

 private:
  // Zero bits placed below a narrow CRC so that a whole input byte can index the table. Width 5
  // gives 3, hence an 8-bit register, and generator 0x09 becomes 0x48. Without it the shifts by
  // kRegisterWidth - 8 would be negative.
  static constexpr int kAlign = M.width < 8 ? 8 - M.width : 0;
  static constexpr int kRegisterWidth = M.width + kAlign;
  static constexpr uint32_t kMask = LowMask(kRegisterWidth);
  static constexpr uint32_t kTopBit = 1u << (kRegisterWidth - 1);

  // Gives the register after eight single-bit steps from one byte value. With width 8,
  // unreflected, and generator 0x07, index 1 reaches 0x80 after seven steps; the eighth pushes
  // that bit out and leaves 0x07.
  static constexpr uint32_t Step(uint32_t index) {
    if constexpr (M.reflected) {
      constexpr uint32_t generator = Reflect(M.generator, M.width);
      uint32_t reg = index;
      for (int bit = 0; bit < 8; ++bit) reg = (reg & 1u) ? (reg >> 1) ^ generator : reg >> 1;
      return reg;
    } else {
      constexpr uint32_t generator = M.generator << kAlign;
      uint32_t reg = index << (kRegisterWidth - 8);
      for (int bit = 0; bit < 8; ++bit) reg = ((reg & kTopBit) ? (reg << 1) ^ generator : reg << 1) & kMask;
      return reg;
    }
  }

  static constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) table[i] = Step(i);
    return table;
  }

  static constexpr std::array<uint32_t, 256> kTable = MakeTable();
};

// The bytes to check, an empty range for the empty message, or null for a bad range.
std::optional<std::span<const uint8_t>> RangeOf(std::span<const uint8_t> buffer, int32_t start, int32_t len) {
  if (buffer.empty() || start < 0) return std::nullopt;
  auto size = static_cast<int64_t>(buffer.size());
  // 64-bit arithmetic, because start + len can exceed int32_t. With 10 bytes, start 4 and len 0
  // give count 6 and end 10. Start 12 and len 0 give count -2 and end 10, which passes the size
  // test and becomes the empty message.
  int64_t count = len == 0 ? size - start : len;
  int64_t end = start + count;
  if (end > size) return std::nullopt;
  // Has to precede subspan: a negative count would turn into a huge size_t.
  if (end <= start) return std::span<const uint8_t>();
  return buffer.subspan(static_cast<size_t>(start), static_cast<size_t>(count));
}

template <Model M>
CrcResult Run(std::span<const uint8_t> buffer, int32_t start, int32_t len) {
  auto range = RangeOf(buffer, start, len);
  if (!range) return std::nullopt;
  // An empty range still has a value, the initial one XORed with finalXor: Crc14 gives FF FF.
  uint32_t value = Engine<M>::Compute(*range);
  constexpr int kResultBytes = M.width <= 8 ? 1 : M.width <= 16 ? 2 : 4;
  std::vector<uint8_t> result(kResultBytes);
  for (int i = 0; i < kResultBytes; ++i)
    result[i] = static_cast<uint8_t>(value >> (8 * (kResultBytes - 1 - i)));
  return result;
}

}  // namespace

CrcResult Crc1(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{4, 0x3, 0x0, true, 0x0}>(b, s, l);
}
CrcResult Crc2(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{5, 0x09, 0x09, false, 0x00}>(b, s, l);
}
CrcResult Crc3(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{5, 0x15, 0x00, true, 0x00}>(b, s, l);
}
CrcResult Crc4(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{5, 0x05, 0x1F, true, 0x1F}>(b, s, l);
}
CrcResult Crc5(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{6, 0x03, 0x00, true, 0x00}>(b, s, l);
}
CrcResult Crc6(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{7, 0x09, 0x00, false, 0x00}>(b, s, l);
}
CrcResult Crc7(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{8, 0x07, 0x00, false, 0x00}>(b, s, l);
}
// Equals the Crc7 value XORed with 0x55, so the empty message gives 0x55 instead of 0.
CrcResult Crc8(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{8, 0x07, 0x00, false, 0x55}>(b, s, l);
}
CrcResult Crc9(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{8, 0x31, 0x00, true, 0x00}>(b, s, l);
}
CrcResult Crc10(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{8, 0x07, 0xFF, true, 0x00}>(b, s, l);
}
CrcResult Crc11(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{8, 0x1C, 0x00, false, 0x00}>(b, s, l);
}
CrcResult Crc12(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{12, 0x80D, 0x000, false, 0x000}>(b, s, l);
}
CrcResult Crc13(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x1021, 0x0000, true, 0x0000}>(b, s, l);
}
CrcResult Crc14(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x1021, 0xFFFF, false, 0x0000}>(b, s, l);
}
CrcResult Crc15(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x3D65, 0x0000, true, 0xFFFF}>(b, s, l);
}
CrcResult Crc16(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x8005, 0x0000, true, 0x0000}>(b, s, l);
}
CrcResult Crc17(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x8005, 0x0000, true, 0xFFFF}>(b, s, l);
}
CrcResult Crc18(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x8005, 0xFFFF, true, 0x0000}>(b, s, l);
}
CrcResult Crc19(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x8005, 0xFFFF, true, 0xFFFF}>(b, s, l);
}
CrcResult Crc20(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x1021, 0xFFFF, true, 0xFFFF}>(b, s, l);
}
CrcResult Crc21(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{16, 0x1021, 0x0000, false, 0x0000}>(b, s, l);
}
CrcResult Crc22(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF}>(b, s, l);
}
CrcResult Crc23(std::span<const uint8_t> b, int32_t s, int32_t l) {
  return Run<Model{32, 0x04C11DB7, 0xFFFFFFFF, false, 0x00000000}>(b, s, l);
}

}  // namespace Corvane::Crc
