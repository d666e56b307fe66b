/*
 * Moves seeking, resizing and closing onto the worker pool; the checks run first on the calling
 * thread, and the queued work captures a bare `this`.
 */
#include <corvane/core/streams/WrapStream.h>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/streams/StreamChecks.h>

namespace Corvane {

Task<int64_t> WrapStream::SeekAsync(int64_t offset, SeekOrigin origin) {
  detail::CheckSeek(*this);
  return RunOnPool([this, offset, origin] { return Seek(offset, origin); });
}

Task<void> WrapStream::SetLengthAsync(int64_t length) {
  detail::CheckSetLength(*this, length);
  return RunOnPool([this, length] { SetLength(length); });
}

Task<void> WrapStream::CloseAsync() {
  return RunOnPool([this] { Close(); });
}

}  // namespace Corvane
