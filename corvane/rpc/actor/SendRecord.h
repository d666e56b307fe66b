#pragma once

#include <cstdint>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/messages/PayloadReader.h>

namespace Corvane {

/// Writes `record` into a pooled block as its protocol carries it (a router record, or a
/// FastBinary control object) and sends it on `actor`. The block goes back on every path.
template <class TRecord>
void SendRecord(RpcActor& actor, int16_t protocol, const TRecord& record) {
  ByteBlock block(ByteBlock::kDefaultSize);
  WriteRecord(block, record);
  actor.Send(protocol, block.Span());
}

}  // namespace Corvane
