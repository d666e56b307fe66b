#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Corvane {

/// One CorvaneRpc message as it is handed between an actor and its transport: the int16 protocol
/// number (default byte order, little endian) and the payload after it. A transport sends the two
/// Segments() as one frame, in that order; the receiving side splits the frame body with Parse.
///
/// A body keeps its protocol bytes itself and borrows the payload, which must outlive it; copies
/// share the payload. A value: use it from one thread at a time.
class MessageBody {
 public:
  static constexpr size_t kProtocolBytes = 2;

  MessageBody(int16_t protocol, std::span<const uint8_t> payload);

  /// Splits a received frame body; the payload is a view into `body`. ProtocolException when the
  /// body is shorter than the protocol number.
  static MessageBody Parse(std::span<const uint8_t> body);

  int16_t Protocol() const { return m_protocol; }
  std::span<const uint8_t> Payload() const { return m_payload; }
  /// The protocol bytes and the payload, for a gathered send. The segments point into this body.
  std::array<std::span<const uint8_t>, 2> Segments() const { return {std::span(m_protocolBytes), m_payload}; }
  /// The whole body in one new array, for a transport that cannot gather.
  std::vector<uint8_t> ToArray() const;

 private:
  int16_t m_protocol;
  std::array<uint8_t, kProtocolBytes> m_protocolBytes;
  std::span<const uint8_t> m_payload;
};

}  // namespace Corvane
