#include <corvane/core/streams/BlockReader.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

int32_t BlockReader::Read(std::span<uint8_t> buffer) {
  return ReadBlock(buffer, false);
}

int32_t BlockReader::PeekRead(std::span<uint8_t> buffer) {
  return ReadBlock(buffer, true);
}

int32_t BlockReader::ReadBlock(std::span<uint8_t> buffer, bool peek) {
  if (!CanRead()) throw NotSupportedException(kStreamNotReadableMessage);
  return m_handover.Read(buffer, peek);
}

void BlockReader::Dispose(bool disposing) {
  if (!m_handover.Dispose()) return;
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
