#include <corvane/core/streams/BlockReadStream.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

[[noreturn]] void NotSeekable(const char* operation) {
  throw NotSupportedException(operation);
}

}  // namespace

int64_t BlockReadStream::Length() const {
  NotSeekable("Length");
}
int64_t BlockReadStream::Position() const {
  NotSeekable("Position");
}
void BlockReadStream::SetPosition(int64_t) {
  NotSeekable("Position");
}
int64_t BlockReadStream::Seek(int64_t, SeekOrigin) {
  NotSeekable("Seek");
}
void BlockReadStream::SetLength(int64_t) {
  NotSeekable("SetLength");
}

// Neither can ever succeed, so both refuse at the call.
Task<int64_t> BlockReadStream::SeekAsync(int64_t, SeekOrigin) {
  NotSeekable("Seek");
}

Task<void> BlockReadStream::SetLengthAsync(int64_t) {
  NotSeekable("SetLength");
}

int32_t BlockReadStream::Read(std::span<uint8_t> buffer) {
  if (!CanRead()) throw NotSupportedException(kStreamNotReadableMessage);
  return m_handover.Read(buffer, false);
}

void BlockReadStream::Dispose(bool disposing) {
  if (!m_handover.Dispose()) return;
  Stream::Dispose(disposing);
}

}  // namespace Corvane
