#pragma once

#include <cstdint>
#include <span>

#include <corvane/core/Stream.h>
#include <corvane/core/Task.h>

namespace Corvane {

/// Forwards every operation to a stream it does not own, except Close and Dispose, which leave that
/// stream open (a cipher stream that closes its output can be given a WrapStream of the caller's
/// stream). The wrapped stream must outlive the wrapper; thread safety is the wrapped stream's.
class WrapStream final : public Stream {
 public:
  explicit WrapStream(Stream& stream) : m_stream(stream) {}

  bool CanRead() const override { return m_stream.CanRead(); }
  bool CanSeek() const override { return m_stream.CanSeek(); }
  bool CanWrite() const override { return m_stream.CanWrite(); }
  int64_t Length() const override { return m_stream.Length(); }
  int64_t Position() const override { return m_stream.Position(); }
  void SetPosition(int64_t position) override { m_stream.SetPosition(position); }
  int32_t Read(std::span<uint8_t> buffer) override { return m_stream.Read(buffer); }
  void Write(std::span<const uint8_t> buffer) override { m_stream.Write(buffer); }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return m_stream.Seek(offset, origin); }
  void SetLength(int64_t length) override { m_stream.SetLength(length); }
  void Flush() override { m_stream.Flush(); }

  /// Seek, SetLength and Close on the worker pool; the wrapper and the wrapped stream must outlive
  /// the task. Refused at the call: a Seek of a stream that cannot seek, a SetLength of one that
  /// cannot seek and write (NotSupportedException) or to a negative length (ArgumentOutOfRange).
  Task<int64_t> SeekAsync(int64_t offset, SeekOrigin origin);
  Task<void> SetLengthAsync(int64_t length);
  Task<void> CloseAsync();

  using Stream::Dispose;

 protected:
  void Dispose(bool) override {}

 private:
  Stream& m_stream;
};

}  // namespace Corvane
