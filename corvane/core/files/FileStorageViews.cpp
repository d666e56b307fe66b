#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/FileStorageReader.h>
#include <corvane/core/files/FileStorageStream.h>
#include <corvane/core/files/FileStorageWriter.h>
#include <corvane/core/streams/StreamChecks.h>

namespace Corvane {

namespace {

constexpr const char* kReaderName = "Corvane.Core.FileStorageReader";
constexpr const char* kWriterName = "Corvane.Core.FileStorageWriter";
constexpr const char* kStreamName = "Corvane.Core.FileStorageStream";

int64_t CheckedPosition(int64_t position) {
  if (position < 0) throw ArgumentOutOfRangeException(detail::kNegativeNumberMessage, "position");
  return position;
}

int64_t OffsetPosition(int64_t base, int64_t offset) {
  int64_t position = 0;
  if (__builtin_add_overflow(base, offset, &position)) {
    throw ArgumentOutOfRangeException("偏移量超出范围。", "offset");
  }
  return position;
}

}  // namespace

void FileStorageCursor::SetPosition(int64_t position) {
  m_position = CheckedPosition(position);
}

void FileStorageCursor::Dispose(bool disposing) {
  m_hold.Release();
  DisposableObject::Dispose(disposing);
}

int32_t FileStorageReader::Read(std::span<uint8_t> buffer) {
  return m_hold.ReadAt(m_position, buffer, kReaderName);
}

void FileStorageWriter::Write(std::span<const uint8_t> buffer) {
  m_hold.WriteAt(m_position, buffer, kWriterName);
}

int64_t FileStorageWriter::SeekToEnd() {
  return m_position = m_hold.Use(kWriterName).Length();
}

Task<int64_t> FileStorageWriter::SeekToEndAsync() {
  m_hold.Use(kWriterName);
  return RunOnPool([this] { return SeekToEnd(); });
}

bool FileStorageStream::CanRead() const {
  return !m_hold.Released() && m_hold.Storage()->GetFileAccess() == FileAccess::Read;
}

bool FileStorageStream::CanWrite() const {
  return !m_hold.Released() && m_hold.Storage()->GetFileAccess() == FileAccess::Write;
}

int64_t FileStorageStream::Length() const {
  return m_hold.Use(kStreamName).Length();
}

void FileStorageStream::SetPosition(int64_t position) {
  m_hold.Use(kStreamName);
  m_position = CheckedPosition(position);
}

int32_t FileStorageStream::Read(std::span<uint8_t> buffer) {
  return m_hold.ReadAt(m_position, buffer, kStreamName);
}

void FileStorageStream::Write(std::span<const uint8_t> buffer) {
  m_hold.WriteAt(m_position, buffer, kStreamName);
}

int64_t FileStorageStream::Seek(int64_t offset, SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::Begin:
      SetPosition(offset);
      break;
    case SeekOrigin::Current:
      SetPosition(OffsetPosition(m_position, offset));
      break;
    case SeekOrigin::End:
      SetPosition(OffsetPosition(Length(), offset));
      break;
  }
  return m_position;
}

void FileStorageStream::SetLength(int64_t length) {
  m_hold.Use(kStreamName).SetLength(length);
}

void FileStorageStream::Flush() {
  m_hold.Use(kStreamName).Flush();
}

Task<int64_t> FileStorageStream::SeekAsync(int64_t offset, SeekOrigin origin) {
  m_hold.Use(kStreamName);
  // Only a seek from the end needs the file; the others are checked here in full.
  if (origin == SeekOrigin::Begin) CheckedPosition(offset);
  if (origin == SeekOrigin::Current) CheckedPosition(OffsetPosition(m_position, offset));
  return RunOnPool([this, offset, origin] { return Seek(offset, origin); });
}

Task<void> FileStorageStream::SetLengthAsync(int64_t length) {
  m_hold.Use(kStreamName);
  detail::CheckSetLength(*this, length);
  return RunOnPool([this, length] { SetLength(length); });
}

void FileStorageStream::Dispose(bool disposing) {
  m_hold.Release();
  Stream::Dispose(disposing);
}

}  // namespace Corvane
