#include <corvane/sockets/nat/NATService.h>

#include <corvane/buffers/ByteBlock.h>

namespace Corvane {

namespace {

std::optional<NATService::Bytes> BytesOf(const ByteBlock* byteBlock) {
  if (byteBlock == nullptr) return std::nullopt;
  return byteBlock->ToArray();
}

}  // namespace

std::optional<NATService::Bytes> NATService::OnNATReceived(NATSocketClient& /*client*/, ByteBlock* byteBlock,
                                                           IRequestInfo* /*requestInfo*/) {
  return BytesOf(byteBlock);
}

void NATService::OnTargetClientDisconnected(NATSocketClient& /*client*/, ITcpClient& /*targetClient*/,
                                            DisconnectEventArgs& /*e*/) {}

std::optional<NATService::Bytes> NATService::OnTargetClientReceived(NATSocketClient& /*client*/,
                                                                    ITcpClient& /*targetClient*/,
                                                                    ByteBlock* byteBlock,
                                                                    IRequestInfo* /*requestInfo*/) {
  return BytesOf(byteBlock);
}

std::shared_ptr<NATSocketClient> NATService::GetClientInstence() {
  auto client = TcpServiceOf<NATSocketClient>::GetClientInstence();
  std::weak_ptr<NATService> service = std::static_pointer_cast<NATService>(shared_from_this());
  client->SetTargetHandlers(
      [service](NATSocketClient& owner, ITcpClient& target, DisconnectEventArgs& e) {
        if (auto held = service.lock()) held->OnTargetClientDisconnected(owner, target, e);
      },
      [service](NATSocketClient& owner, ITcpClient& target, ByteBlock* byteBlock,
                IRequestInfo* requestInfo) -> std::optional<Bytes> {
        auto held = service.lock();
        if (!held) return std::nullopt;
        return held->OnTargetClientReceived(owner, target, byteBlock, requestInfo);
      });
  return client;
}

void NATService::OnReceived(NATSocketClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  if (auto bytes = OnNATReceived(client, byteBlock, requestInfo)) client.SendToTargetClient(*bytes);
}

}  // namespace Corvane
