#include <corvane/http/websocket/WSTools.h>

#include <openssl/rand.h>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane::WSTools {
namespace {

constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr uint8_t kMaxShortLength = 125;
constexpr uint8_t kLength16Code = 126;
constexpr uint8_t kLength64Code = 127;
constexpr int32_t kKeyByteCount = 16;

template <size_t N>
std::array<uint8_t, N> RandomBytes() {
  std::array<uint8_t, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw CorvaneException("随机数生成失败。");
  return bytes;
}

bool HasValue(const HttpRequest& request, std::string_view name) {
  auto value = request.GetHeader(name);
  return value && !value->empty();
}

}  // namespace

bool Build(ByteBlock& block, const WSDataFrame& frame, std::span<const uint8_t> payload) {
  if (frame.Mask && !frame.MaskingKey) throw InvalidOperationException("掩码帧没有掩码。");
  const uint64_t length = payload.size();
  const uint8_t code = length <= kMaxShortLength ? static_cast<uint8_t>(length)
                       : length <= 0xFFFF        ? kLength16Code
                                                 : kLength64Code;
  const uint8_t first =
      static_cast<uint8_t>((frame.FIN ? 0x80 : 0) | (frame.RSV1 ? 0x40 : 0) | (frame.RSV2 ? 0x20 : 0) |
                           (frame.RSV3 ? 0x10 : 0) | (static_cast<uint16_t>(frame.Opcode) & 0x0F));
  block.Write(first);
  block.Write(static_cast<uint8_t>((frame.Mask ? 0x80 : 0) | code));
  if (code == kLength16Code) block.Write(static_cast<uint16_t>(length), true);
  if (code == kLength64Code) block.Write(length, true);
  if (frame.Mask) block.Write(std::span<const uint8_t>(*frame.MaskingKey));
  if (length == 0) return true;
  if (!frame.Mask) {
    block.Write(payload);
    return true;
  }
  const int64_t start = block.Position();
  const int64_t end = start + static_cast<int64_t>(length);
  if (end > block.Capacity()) {
    block.SetCapacity(
        static_cast<int32_t>(std::max<int64_t>(
            end, static_cast<int64_t>(static_cast<float>(block.Capacity()) * ByteBlock::Ratio()))),
        true);
  }
  if (end > block.Length()) block.SetLength(end);
  DoMask({block.Buffer() + start, length}, payload, *frame.MaskingKey);
  block.SetPosition(end);
  return true;
}

void DoMask(std::span<uint8_t> store, std::span<const uint8_t> source, const std::array<uint8_t, 4>& key) {
  if (store.size() < source.size()) throw ArgumentOutOfRangeException("store");
  for (size_t i = 0; i < source.size(); ++i) store[i] = source[i] ^ key[i & 3];
}

std::array<uint8_t, 4> NewMaskingKey() {
  return RandomBytes<4>();
}

std::string CalculateBase64Key(std::string_view key) {
  std::string text(key);
  text += kAcceptGuid;
  const auto digest = ToSha1(text);
  return ToBase64(digest);
}

std::string CreateBase64Key() {
  return ToBase64(RandomBytes<kKeyByteCount>());
}

std::shared_ptr<HttpRequest> GetWSRequest(const std::string& host, const std::string& url,
                                          const std::optional<std::string>& version, std::string& base64Key) {
  auto request = std::make_shared<HttpRequest>();
  request->SetMethod("GET");
  request->SetProtocols("HTTP");
  request->SetProtocolVersion("1.1");
  request->SetUrl(url);
  request->SetHeaderByKey(HeaderName(HttpHeaders::Host), host);
  request->SetHeaderByKey(HeaderName(HttpHeaders::Pragma), "no-cache");
  request->SetHeaderByKey(HeaderName(HttpHeaders::UserAgent), "Corvane.Http.WebSockets");
  request->SetHeaderByKey(HeaderName(HttpHeaders::Origin), "PYRN");
  // Nothing here decodes a compressed body, and a refused upgrade may carry one.
  request->SetHeaderByKey(HeaderName(HttpHeaders::AcceptEncoding), "identity");
  request->SetHeaderByKey("connection", "upgrade");
  request->SetHeaderByKey("upgrade", "websocket");
  request->SetHeaderByKey("sec-websocket-version", version.value_or(""));
  base64Key = CreateBase64Key();
  request->SetHeaderByKey("sec-websocket-key", base64Key);
  return request;
}

bool TryGetResponse(const HttpRequest& request, HttpResponse& response) {
  const auto key = request.GetHeader("sec-websocket-key");
  if (!HasValue(request, "upgrade") || !HasValue(request, "connection") || !key || key->empty()) return false;
  response.SetStatusCode("101");
  response.SetStatusMessage("switching protocols");
  auto& headers = response.Headers();
  headers.Set(HeaderName(HttpHeaders::Connection), "upgrade");
  headers.Set(HeaderName(HttpHeaders::Upgrade), "websocket");
  headers.Set("sec-websocket-accept", CalculateBase64Key(*key));
  return true;
}

}  // namespace Corvane::WSTools
