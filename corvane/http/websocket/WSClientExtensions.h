#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Task.h>
#include <corvane/http/websocket/WSDataFrame.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

/// The send operations of a WebSocket connection, for both ends: on a client connection
/// (IsClient) every frame is masked with a fresh key, on an accepted connection none is. Frames
/// go out through the connection's raw send, bypassing its adapter.
///
/// Every message, fragmented or not, is written with one raw send, and the socket layer writes
/// each send whole, so no frame ever falls between the fragments of another message and the
/// asynchronous sends of a connection leave in call order. The asynchronous forms copy their
/// arguments at the call.
namespace Corvane {

/// The connection has completed the WebSocket handshake.
bool GetHandshaked(const ITcpClientBase& client);
void SetHandshaked(ITcpClientBase& client, bool value);
/// The version a client announces ("13" unless set).
std::string GetWebSocketVersion(const ITcpClientBase& client);
void SetWebSocketVersion(ITcpClientBase& client, std::string value);

/// Control frames; false on any error (never throws). A pong carries the ping's payload when it
/// answers one.
bool PingWS(ITcpClientBase& client);
bool PongWS(ITcpClientBase& client, std::span<const uint8_t> payload = {});
/// A close frame with status 1000 and `msg`, cut to 123 bytes at a UTF-8 boundary.
bool CloseWithWS(ITcpClientBase& client, std::string_view msg);
/// As CloseWithWS with any status code (RFC 6455 section 7.4).
bool CloseWithWS(ITcpClientBase& client, uint16_t statusCode, std::string_view msg);

/// Sends `frame` with FIN forced on; errors reach the caller.
void SendWithWS(ITcpClientBase& client, WSDataFrame& frame);
/// One Binary frame.
void SendWithWS(ITcpClientBase& client, std::span<const uint8_t> buffer);
void SendWithWS(ITcpClientBase& client, const ByteBlock& byteBlock);
/// One Text frame with the UTF-8 text.
void SendWithWS(ITcpClientBase& client, std::string_view text);
Task<void> SendWithWSAsync(ITcpClientBase& client, WSDataFrame frame);
Task<void> SendWithWSAsync(ITcpClientBase& client, std::span<const uint8_t> buffer);
Task<void> SendWithWSAsync(ITcpClientBase& client, const ByteBlock& byteBlock);
Task<void> SendWithWSAsync(ITcpClientBase& client, std::string_view text);

/// One Binary message in fragments of at most `packageSize` bytes: Binary first, Cont after, FIN
/// on the last. ArgumentOutOfRangeException for a `packageSize` below 1.
void SubSendWithWS(ITcpClientBase& client, std::span<const uint8_t> buffer, int32_t packageSize);
void SubSendWithWS(ITcpClientBase& client, const ByteBlock& byteBlock, int32_t packageSize);
Task<void> SubSendWithWSAsync(ITcpClientBase& client, std::span<const uint8_t> buffer, int32_t packageSize);
Task<void> SubSendWithWSAsync(ITcpClientBase& client, const ByteBlock& byteBlock, int32_t packageSize);

/// The status code a received close payload starts with, when its first two bytes are a code from
/// 1000 to 4999; none otherwise.
std::optional<uint16_t> CloseCodeIn(std::span<const uint8_t> payload);
/// The text of a received close payload: what follows the status code, or the whole payload when
/// its first two bytes are no code from 1000 to 4999 (peers that send the text alone).
std::string CloseMessageOf(std::span<const uint8_t> payload);

}  // namespace Corvane
