#pragma once

#include <cstdint>

#include <corvane/core/plugins/CorvaneEventArgs.h>

namespace Corvane {

class ByteBlock;

/// A message whose protocol number the engine does not handle: the user numbers and the remote
/// cache's ("OnReceivedProtocolData"). Handled keeps the message from the transport's own
/// handler.
///
/// The block is the whole message body: the 2-byte protocol number, then the payload, so a reader
/// seeks to offset 2 first. It belongs to the receive path and is recycled when the event ends:
/// read it during the call, and copy what you keep.
class ProtocolDataEventArgs : public CorvaneEventArgs {
 public:
  ProtocolDataEventArgs(int16_t protocol, Corvane::ByteBlock& byteBlock)
      : m_protocol(protocol), m_byteBlock(&byteBlock) {}

  int16_t Protocol() const { return m_protocol; }
  Corvane::ByteBlock& ByteBlock() const { return *m_byteBlock; }

 private:
  int16_t m_protocol;
  Corvane::ByteBlock* m_byteBlock;
};

}  // namespace Corvane
