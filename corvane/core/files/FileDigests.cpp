// The digest family of FileUtility, computed with OpenSSL.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/FileUtility.h>
#include <corvane/core/files/RegularFile.h>

namespace Corvane {

namespace {

constexpr size_t kChunkSize = size_t{64} * 1024;

// The pointers belong to OpenSSL and are not freed here. A value outside the enumeration falls
// through to null, which DigestChunks turns into an empty result.
const EVP_MD* DigestOf(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::MD5:
      return EVP_md5();
    case HashAlgorithm::SHA1:
      return EVP_sha1();
    case HashAlgorithm::SHA256:
      return EVP_sha256();
    case HashAlgorithm::SHA384:
      return EVP_sha384();
    case HashAlgorithm::SHA512:
      return EVP_sha512();
  }
  return nullptr;
}

// Writes two digits per byte, high half first, so 0x0A becomes "0A" and a 32-byte SHA-256 value
// becomes 64 characters.
std::string UpperHex(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

/// Digests what `read` hands out until it returns 0; null when anything fails.
template <class Read>
std::optional<std::string> DigestChunks(HashAlgorithm algorithm, Read read) noexcept {
  // The function is noexcept, so an exception from `read` or from an allocation has to be caught
  // here; letting it out would end the process.
  try {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const EVP_MD* digest = DigestOf(algorithm);
    // The tests run left to right, so OpenSSL is not handed a null context or digest.
    bool ok = context && digest != nullptr && EVP_DigestInit_ex(context.get(), digest, nullptr) == 1;
    std::array<uint8_t, kChunkSize> chunk{};
    // A short chunk is no sign of the end; a count of 0 is. Input that ends at once still yields a
    // digest, that of zero bytes.
    while (ok) {
      size_t count = read(std::span<uint8_t>(chunk));
      if (count == 0) break;
      ok = EVP_DigestUpdate(context.get(), chunk.data(), count) == 1;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
    unsigned int length = 0;
    // OpenSSL reports the real size in `length`: 16 bytes for MD5, 64 for SHA-512. The rest of
    // `value` is padding and is cut off below.
    if (!ok || EVP_DigestFinal_ex(context.get(), value.data(), &length) != 1) return std::nullopt;
    return UpperHex(std::span(value).first(length));
  } catch (...) {
    return std::nullopt;
  }
}

// Digests from wherever the stream stands now, since nothing here rewinds it, and leaves it moved
// forward by what was read.
std::optional<std::string> DigestStream(Stream& stream, HashAlgorithm algorithm) noexcept {
  return DigestChunks(algorithm,
                      [&](std::span<uint8_t> chunk) { return static_cast<size_t>(stream.Read(chunk)); });
}

/// A file opened read-only for digesting; closed when it goes.
class ReadOnlyFile {
 public:
  // When the open throws, the object was never constructed, so the destructor does not run and
  // there is no descriptor to close.
  explicit ReadOnlyFile(const std::filesystem::path& path) {
    struct stat status {};
    m_fd = detail::OpenRegularFile(path, O_RDONLY, status);
  }
  // A copy would close the same descriptor a second time.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() { ::close(m_fd); }

  std::optional<std::string> Digest(HashAlgorithm algorithm) {
    return DigestChunks(algorithm, [this](std::span<uint8_t> chunk) -> size_t {
      ssize_t count = 0;
      // A signal can interrupt read before it delivers anything; that is no failure, so the call
      // is repeated.
      do {
        count = ::read(m_fd, chunk.data(), chunk.size());
      } while (count < 0 && errno == EINTR);
      // This does not reach the caller of Digest: DigestChunks catches it and returns null.
      if (count < 0) throw std::system_error(errno, std::system_category(), "read");
      return static_cast<size_t>(count);
    });
  }

 private:
  int m_fd = -1;
};

// The asynchronous stream methods call this before they queue work, so a null stream throws at the
// call and not through the task.
void CheckStream(const std::shared_ptr<Stream>& stream) {
  if (!stream) throw ArgumentNullException("stream");
}

}  // namespace

std::optional<std::string> FileUtility::GetFileMD5(const std::filesystem::path& filePath) {
  return ReadOnlyFile(filePath).Digest(HashAlgorithm::MD5);
}

std::optional<std::string> FileUtility::GetStreamMD5(Stream& stream) {
  return DigestStream(stream, HashAlgorithm::MD5);
}

std::optional<std::string> FileUtility::GetStreamHash(Stream& stream, HashAlgorithm algorithm) {
  return DigestStream(stream, algorithm);
}

std::optional<std::string> FileUtility::GetFileHash256(const std::filesystem::path& filePath) {
  return GetFileHash(filePath, HashAlgorithm::SHA256);
}

std::optional<std::string> FileUtility::GetStreamHash256(Stream& stream) {
  return DigestStream(stream, HashAlgorithm::SHA256);
}

std::optional<std::string> FileUtility::GetFileHash(const std::filesystem::path& filePath,
                                                    HashAlgorithm algorithm) {
  // ReadOnlyFile opens the file outside DigestChunks, so its exceptions are caught here to give
  // null like any later failure.
  try {
    return ReadOnlyFile(filePath).Digest(algorithm);
  } catch (...) {
    return std::nullopt;
  }
}

// The path is taken by value and moved into the closure, because the work may run after the
// caller's own path is gone.
Task<std::optional<std::string>> FileUtility::GetFileMD5Async(std::filesystem::path filePath) {
  return RunOnPool([filePath = std::move(filePath)] { return GetFileMD5(filePath); });
}

Task<std::optional<std::string>> FileUtility::GetStreamMD5Async(std::shared_ptr<Stream> stream) {
  CheckStream(stream);
  // The closure shares ownership, so the stream outlives the call. Reading it elsewhere before the
  // task ends would move the position under the digest.
  return RunOnPool([stream = std::move(stream)] { return GetStreamMD5(*stream); });
}

Task<std::optional<std::string>> FileUtility::GetFileHash256Async(std::filesystem::path filePath) {
  return RunOnPool([filePath = std::move(filePath)] { return GetFileHash256(filePath); });
}

Task<std::optional<std::string>> FileUtility::GetStreamHash256Async(std::shared_ptr<Stream> stream) {
  CheckStream(stream);
  return RunOnPool([stream = std::move(stream)] { return GetStreamHash256(*stream); });
}

Task<std::optional<std::string>> FileUtility::GetFileHashAsync(std::filesystem::path filePath,
                                                               HashAlgorithm algorithm) {
  return RunOnPool([filePath = std::move(filePath), algorithm] { return GetFileHash(filePath, algorithm); });
}

Task<std::optional<std::string>> FileUtility::GetStreamHashAsync(std::shared_ptr<Stream> stream,
                                                                 HashAlgorithm algorithm) {
  CheckStream(stream);
  return RunOnPool([stream = std::move(stream), algorithm] { return GetStreamHash(*stream, algorithm); });
}

}  // namespace Corvane
