#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Corvane {

/// One fragment datagram of the fragmenting UDP adapter:
///
///   [int64 package ID][uint16 SN][flags][payload][CRC-16, FIN only]
///
/// Integers in the byte order of CorvaneBitConverter::Default(). Flags bit 7 is FIN (the sender
/// writes 0x00 or 0x80, the reader tests bit 7 only). The FIN fragment ends with the CRC-16/ARC of
/// the whole message, high byte first.
struct UdpFrame {
  static constexpr int32_t kHeaderLength = 11;
  static constexpr int32_t kCrcLength = 2;
  static constexpr uint8_t kFinFlag = 0x80;

  int64_t ID = 0;
  uint16_t SN = 0;
  bool FIN = false;
  /// The payload, within the parsed datagram.
  std::span<const uint8_t> Data;
  /// FIN only: the message's CRC, high byte first.
  std::array<uint8_t, kCrcLength> Crc{};

  /// Reads a datagram; false for one of 11 bytes or fewer, and for a FIN datagram under 13 bytes.
  bool Parse(std::span<const uint8_t> datagram);

  /// Writes the 11 header bytes at `target`.
  static void WriteHeader(uint8_t* target, int64_t id, uint16_t sn, bool fin);
  /// CRC-16/ARC of `message` (reflected polynomial 0xA001, initial value 0, no final XOR), high
  /// byte first.
  static std::array<uint8_t, kCrcLength> MessageCrc(std::span<const uint8_t> message);
};

}  // namespace Corvane
