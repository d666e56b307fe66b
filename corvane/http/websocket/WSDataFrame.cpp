#include <corvane/http/websocket/WSDataFrame.h>

#include <corvane/http/websocket/WSTools.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {
namespace {

constexpr int32_t kAppendBlockSize = 65536;
constexpr int32_t kBuildBlockSize = 65536;

void AppendPayload(WSDataFrame& frame, std::span<const uint8_t> bytes) {
  if (!frame.PayloadData) frame.PayloadData = std::make_shared<ByteBlock>(kAppendBlockSize);
  frame.PayloadData->Write(bytes);
}

std::vector<uint8_t> BuildToBytes(WSDataFrame& frame, bool (*build)(WSDataFrame&, ByteBlock&)) {
  ByteBlock block(kBuildBlockSize);
  build(frame, block);
  return block.ToArray();
}

}  // namespace

std::span<const uint8_t> WSDataFrame::Payload() const {
  if (!PayloadData || !PayloadData->Using()) return {};
  return PayloadData->Span();
}

bool WSDataFrame::Build(ByteBlock& block) {
  const auto payload = Payload();
  PayloadLength = static_cast<int32_t>(payload.size());
  return WSTools::Build(block, *this, payload);
}

WSDataFrame& AppendText(WSDataFrame& frame, std::string_view text) {
  frame.Opcode = WSDataType::Text;
  AppendPayload(frame, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return frame;
}

WSDataFrame& AppendBinary(WSDataFrame& frame, std::span<const uint8_t> bytes) {
  frame.Opcode = WSDataType::Binary;
  AppendPayload(frame, bytes);
  return frame;
}

WSDataFrame& SetMaskString(WSDataFrame& frame, std::string_view mask) {
  if (mask.size() != 4) throw OverlengthException("Mask只能为ASCII，且只能为四位。");
  std::array<uint8_t, 4> key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(mask[i]);
  frame.MaskingKey = key;
  return frame;
}

bool BuildRequest(WSDataFrame& frame, ByteBlock& block) {
  frame.FIN = true;
  frame.Mask = true;
  if (!frame.MaskingKey) frame.MaskingKey = WSTools::NewMaskingKey();
  return frame.Build(block);
}

bool BuildResponse(WSDataFrame& frame, ByteBlock& block) {
  frame.FIN = true;
  frame.Mask = false;
  return frame.Build(block);
}

std::vector<uint8_t> BuildRequestToBytes(WSDataFrame& frame) {
  return BuildToBytes(frame, &BuildRequest);
}

std::vector<uint8_t> BuildResponseToBytes(WSDataFrame& frame) {
  return BuildToBytes(frame, &BuildResponse);
}

std::string ToText(const WSDataFrame& frame) {
  auto payload = frame.Payload();
  const auto count = std::min<size_t>(payload.size(), static_cast<size_t>(std::max(frame.PayloadLength, 0)));
  return {reinterpret_cast<const char*>(payload.data()), count};
}

}  // namespace Corvane
