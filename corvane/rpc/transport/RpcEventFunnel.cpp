#include <corvane/rpc/transport/RpcEventFunnel.h>

#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/rpc/messages/MessageBody.h>

namespace Corvane {

namespace {
thread_local ByteBlock* t_receivingBlock = nullptr;
}  // namespace

ReceivingBlockScope::ReceivingBlockScope(ByteBlock& block) : m_previous(t_receivingBlock) {
  t_receivingBlock = &block;
}

ReceivingBlockScope::~ReceivingBlockScope() {
  t_receivingBlock = m_previous;
}

void WithMessageBlock(const MessageBody& message, const std::function<void(ByteBlock&)>& use) {
  ByteBlock* block = t_receivingBlock;
  auto payload = message.Payload();
  bool fromBlock = block && block->Len() >= static_cast<int32_t>(MessageBody::kProtocolBytes) &&
                   payload.data() == block->Span().data() + MessageBody::kProtocolBytes &&
                   payload.size() + MessageBody::kProtocolBytes == block->Span().size();
  if (fromBlock) {
    block->SetPosition(0);
    use(*block);
    return;
  }
  std::vector<uint8_t> body = message.ToArray();
  ByteBlock copy(body);
  use(copy);
}

}  // namespace Corvane
