#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>

namespace Corvane {

/// The opcodes of RFC 6455. A received frame keeps its 4 bits as they came, so other values occur.
enum class WSDataType : uint16_t { Cont = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

/// One WebSocket frame, as read off the wire or about to be written. A value: the payload is shared,
/// so a handler that keeps the frame (or only its PayloadData) after the dispatch keeps the bytes
/// alive; copying a frame shares the payload. Not synchronized.
struct WSDataFrame : IRequestInfo {
  bool FIN = false;
  /// Written and read as they are, never interpreted.
  bool RSV1 = false;
  bool RSV2 = false;
  bool RSV3 = false;
  WSDataType Opcode = WSDataType::Cont;
  /// The payload is masked with MaskingKey on the wire.
  bool Mask = false;
  /// Set from the payload when the frame is built, from the header when it is read.
  int32_t PayloadLength = 0;
  std::optional<std::array<uint8_t, 4>> MaskingKey;
  /// Null for an empty frame that was never appended to; reads as empty then.
  std::shared_ptr<ByteBlock> PayloadData;

  /// The payload's written bytes; empty when there is none.
  std::span<const uint8_t> Payload() const;
  /// Sets PayloadLength from the payload and appends the frame to `block`, masked when Mask is set
  /// (with MaskingKey, which must then be present: InvalidOperationException otherwise).
  bool Build(ByteBlock& block);
  /// Lets go of the payload; a second call does nothing.
  void Dispose() { PayloadData.reset(); }
};

/// Appends UTF-8 text to the payload and makes the frame a Text frame.
WSDataFrame& AppendText(WSDataFrame& frame, std::string_view text);
/// Appends bytes to the payload and makes the frame a Binary frame.
WSDataFrame& AppendBinary(WSDataFrame& frame, std::span<const uint8_t> bytes);
/// The key becomes the bytes of `mask`, which must be exactly 4 bytes: OverlengthException
/// "Mask只能为ASCII，且只能为四位。" otherwise, the frame unchanged.
WSDataFrame& SetMaskString(WSDataFrame& frame, std::string_view mask);
/// The client form: FIN and Mask set, a fresh random key unless the frame has one.
bool BuildRequest(WSDataFrame& frame, ByteBlock& block);
/// The server form: FIN set, never masked (a conforming client refuses masked server frames).
bool BuildResponse(WSDataFrame& frame, ByteBlock& block);
std::vector<uint8_t> BuildRequestToBytes(WSDataFrame& frame);
std::vector<uint8_t> BuildResponseToBytes(WSDataFrame& frame);
/// The first PayloadLength bytes of the payload as UTF-8 text, as they are.
std::string ToText(const WSDataFrame& frame);

}  // namespace Corvane
