#pragma once
// Twenty-three cyclic redundancy checks. The UDP fragmenting adapter protects its fragments with
// Crc16 (CRC-16/ARC); the others are offered to applications. Pure functions, safe from any thread.
//
// Every variant takes the `len` bytes from `start`; `len` 0 means "to the end of `buffer`". The
// result is null when `buffer` is empty, `start` is negative or the range ends past `buffer`; a
// range that ends at or before `start` is the empty message. Values of up to 8 bits come as one
// byte (in its low bits), wider ones as 2 or 4 bytes, most significant first.
//
// Pass exactly the bytes to check: `len` 0 on a pooled array would also cover its stale tail.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Corvane::Crc {

using CrcResult = std::optional<std::vector<uint8_t>>;

CrcResult Crc1(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-4/G-704
CrcResult Crc2(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-5/EPC-C1G2
CrcResult Crc3(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-5/G-704
CrcResult Crc4(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-5/USB
CrcResult Crc5(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-6/G-704
CrcResult Crc6(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-7/MMC
CrcResult Crc7(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-8/SMBUS
CrcResult Crc8(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-8/I-432-1
CrcResult Crc9(std::span<const uint8_t> buffer, int32_t start, int32_t len);   // CRC-8/MAXIM-DOW
CrcResult Crc10(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-8/ROHC
/// 8 bits, generator 0x1C, initial value 0, not reflected, no final XOR (check value 0xBC).
CrcResult Crc11(std::span<const uint8_t> buffer, int32_t start, int32_t len);
/// 12 bits, generator x^12 + x^11 + x^3 + x^2 + 1 (0x80D), initial value 0, not reflected, no
/// final XOR (check value 0xEFB).
CrcResult Crc12(std::span<const uint8_t> buffer, int32_t start, int32_t len);
CrcResult Crc13(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/KERMIT
CrcResult Crc14(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/IBM-3740
CrcResult Crc15(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/DNP
CrcResult Crc16(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/ARC
CrcResult Crc17(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/MAXIM-DOW
CrcResult Crc18(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/MODBUS
CrcResult Crc19(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/USB
CrcResult Crc20(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/IBM-SDLC
CrcResult Crc21(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-16/XMODEM
CrcResult Crc22(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-32/ISO-HDLC
CrcResult Crc23(std::span<const uint8_t> buffer, int32_t start, int32_t len);  // CRC-32/MPEG-2

}  // namespace Corvane::Crc
