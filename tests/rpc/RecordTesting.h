#pragma once
// Whole message bodies in the tests, and the check that every cut of a payload is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>

#include "WireBytes.h"

namespace Corvane::Wire {

inline Bytes Frame(int16_t protocol, const Bytes& payload) {
  return MessageBody(protocol, payload).ToArray();
}

/// Every cut of a payload falls short of its record. The bytes after the cut are still in memory
/// right behind the view, as in a pooled receive array, and must not complete the record.
template <class TRecord>
void ExpectEveryCutRefused(const Bytes& payload) {
  ASSERT_NO_THROW(ReadRecord<TRecord>(payload));
  for (size_t cut = 0; cut < payload.size(); ++cut) {
    EXPECT_THROW(ReadRecord<TRecord>(std::span(payload).first(cut)), ProtocolException) << "cut " << cut;
  }
}

}  // namespace Corvane::Wire
