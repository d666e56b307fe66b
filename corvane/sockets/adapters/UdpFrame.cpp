/*
 * Converts between raw datagrams and fragment fields, and computes the checksum that closes a
 * message. Parse and WriteHeader rely on the same offsets and converter, so a layout change must
 * reach both.
 */
#include <corvane/sockets/adapters/UdpFrame.h>

#include <corvane/buffers/CorvaneBitConverter.h>

namespace Corvane {

namespace {

constexpr int32_t kSnOffset = 8;
constexpr int32_t kFlagsOffset = 10;

// CRC-16/ARC, the CRC16 of the buffers' checksum family; the two are the same function and this
// private copy gives way to that one when both are built together.
uint16_t Crc16Arc(std::span<const uint8_t> bytes) {
  constexpr uint16_t kReflectedPolynomial = 0xA001;
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    // For the single byte 0x01 the eight steps end at 0xC0C1, which MessageCrc returns as {0xC0,
    // 0xC1}.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
  }
  return crc;
}

}  // namespace

bool UdpFrame::Parse(std::span<const uint8_t> datagram) {
  if (datagram.size() <= static_cast<size_t>(kHeaderLength)) return false;
  const bool fin = (datagram[kFlagsOffset] & kFinFlag) != 0;
  if (fin && datagram.size() < static_cast<size_t>(kHeaderLength) + static_cast<size_t>(kCrcLength))
    return false;
  // Fields are written only past this point, so a rejected datagram leaves the frame as it was. A
  // fragment without FIN leaves Crc alone.
  const auto& converter = CorvaneBitConverter::Default();
  ID = converter.Get<int64_t>(datagram.data());
  SN = converter.Get<uint16_t>(datagram.data() + kSnOffset);
  FIN = fin;
  auto payload = datagram.subspan(kHeaderLength);
  if (fin) {
    const auto crc = payload.last(kCrcLength);
    Crc = {crc[0], crc[1]};
    // A FIN datagram of 13 bytes ends up with an empty payload here.
    payload = payload.first(payload.size() - kCrcLength);
  }
  Data = payload;
  return true;
}

void UdpFrame::WriteHeader(uint8_t* target, int64_t id, uint16_t sn, bool fin) {
  const auto& converter = CorvaneBitConverter::Default();
  converter.Put(id, target);
  converter.Put(sn, target + kSnOffset);
  target[kFlagsOffset] = fin ? kFinFlag : 0;
}

std::array<uint8_t, UdpFrame::kCrcLength> UdpFrame::MessageCrc(std::span<const uint8_t> message) {
  const uint16_t crc = Crc16Arc(message);
  return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
}

}  // namespace Corvane
