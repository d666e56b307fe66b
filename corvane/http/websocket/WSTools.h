#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/http/websocket/WSDataFrame.h>

/// The WebSocket wire format (RFC 6455, version "13"): writing and masking frames, and the texts
/// of the opening handshake. Pure functions, safe from any thread.
namespace Corvane::WSTools {

/// The payload length of the longest frame header: 2 bytes, 8 of length and 4 of key.
inline constexpr int32_t kMaxHeaderLength = 14;

/// Appends one frame with the flags of `frame` and `payload` to `block`: the shortest length form,
/// the key when `frame.Mask` (InvalidOperationException without one), the payload masked in one
/// pass straight into the block. Returns true.
bool Build(ByteBlock& block, const WSDataFrame& frame, std::span<const uint8_t> payload);
/// store[i] = source[i] XOR key[i mod 4] for every i of `source`; `store` may be `source` itself.
/// `store` must hold at least source.size() bytes.
void DoMask(std::span<uint8_t> store, std::span<const uint8_t> source, const std::array<uint8_t, 4>& key);
/// A fresh, unpredictable masking key from OpenSSL's random source.
std::array<uint8_t, 4> NewMaskingKey();

/// The accept value of a client key: Base64 of SHA-1 over the key and the RFC 6455 GUID.
std::string CalculateBase64Key(std::string_view key);
/// A new client key: Base64 of 16 random bytes (24 characters).
std::string CreateBase64Key();

/// A client's upgrade request for `url` on `host`; `base64Key` receives the key it carries.
std::shared_ptr<HttpRequest> GetWSRequest(const std::string& host, const std::string& url,
                                          const std::optional<std::string>& version, std::string& base64Key);
/// When `request` is an upgrade (non-empty "upgrade", "connection" and "sec-websocket-key"
/// headers, values not compared), makes `response` the 101 answer and returns true; otherwise
/// returns false and leaves `response` as it was.
bool TryGetResponse(const HttpRequest& request, HttpResponse& response);

}  // namespace Corvane::WSTools
