#include <corvane/core/streams/WrapStream.h>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

Task<int64_t> WrapStream::SeekAsync(int64_t offset, SeekOrigin origin) {
  return RunOnPool([this, offset, origin] { return Seek(offset, origin); });
}

Task<void> WrapStream::SetLengthAsync(int64_t length) {
  return RunOnPool([this, length] { SetLength(length); });
}

Task<void> WrapStream::CloseAsync() {
  return RunOnPool([this] { Close(); });
}

}  // namespace Corvane
