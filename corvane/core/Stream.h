#pragma once

#include <corvane/core/DisposableObject.h>
#include <corvane/core/IWrite.h>

#include <cstdint>
#include <span>

namespace Corvane {

enum class SeekOrigin : uint8_t { Begin = 0, Current = 1, End = 2 };

/// A seekable byte stream. Operations a stream cannot do throw NotSupportedException; operations
/// on a disposed stream throw ObjectDisposedException. Not thread-safe unless a subclass says so.
class Stream : public DisposableObject, public IWrite {
 public:
  virtual bool CanRead() const = 0;
  virtual bool CanSeek() const = 0;
  virtual bool CanWrite() const = 0;

  virtual int64_t Length() const = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;

  /// Reads up to buffer.size() bytes; returns how many were read, 0 at the end.
  virtual int32_t Read(std::span<uint8_t> buffer) = 0;
  /// The next byte, or -1 at the end.
  virtual int32_t ReadByte();
  using IWrite::Write;
  virtual void WriteByte(uint8_t value) { Write(std::span<const uint8_t>(&value, 1)); }
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual void SetLength(int64_t length) = 0;
  virtual void Flush() {}

  /// Ends the stream; the same as Dispose().
  void Close() { Dispose(); }
};

inline int32_t Stream::ReadByte() {
  uint8_t value = 0;
  return Read(std::span<uint8_t>(&value, 1)) == 1 ? value : -1;
}

}  // namespace Corvane
