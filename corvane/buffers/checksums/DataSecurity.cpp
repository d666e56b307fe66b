/*
 * Encrypts and decrypts byte arrays and streams with DES. Transform handles a whole array and
 * TransformStream a chunk at a time; both build a DesCipher, feed it through Update and end with
 * one Finish. The cipher's constructor checks the text key through CipherKey and copies the
 * process-wide vector from Keys, so a SetKeys call affects ciphers built later, not one already
 * running.
 */
#include <corvane/buffers/checksums/DataSecurity.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/streams/WrapStream.h>

namespace Corvane::DataSecurity {

namespace {

constexpr size_t kKeyBytes = 8;
constexpr int kBlockBytes = 8;
constexpr int32_t kChunkSize = 65536;
// EVP counts in int; larger arrays go through in pieces of whole blocks.
constexpr size_t kMaxPiece = size_t{1} << 30;
constexpr std::array<uint8_t, 8> kDefaultKeys = {0xA5, 0xC3, 0xE7, 0xB1, 0x9D, 0x2F, 0x60, 0x84};
constexpr const char* kKeyTooShort = "密钥长度不足8位。";
constexpr const char* kBadKeySize = "指定键的大小对于此算法无效。";
constexpr const char* kBadCipherText = "要解密的数据的长度无效或填充无效。";

// Puts the eight bytes into one integer so that a single atomic load or store moves them together:
// a reader gets the old vector or the new one, not a mix. Keys unpacks with the same memcpy, so
// the machine's byte order does not matter.
uint64_t Pack(const std::array<uint8_t, 8>& bytes) {
  uint64_t packed;
  std::memcpy(&packed, bytes.data(), sizeof packed);
  return packed;
}

std::atomic<uint64_t>& KeysSlot() {
  static std::atomic<uint64_t> keys{Pack(kDefaultKeys)};
  return keys;
}

// UTF-16 units of valid UTF-8 text: a four-byte sequence is a surrogate pair.
size_t Utf16Units(std::string_view text) {
  size_t units = 0;
  for (unsigned char byte : text) {
    // Continuation bytes (10xxxxxx) are skipped and lead bytes counted: the three bytes of 密 make
    // 1 unit.
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Valid text has at least as many UTF-8 bytes as UTF-16 units, so after the length check substr
// yields the full 8 bytes that memcpy needs. Seven ASCII letters and one 密 pass that check with 8
// units, then fail the ASCII test on the first byte of 密.
std::array<uint8_t, kKeyBytes> CipherKey(std::string_view encryptKey) {
  if (encryptKey.empty()) throw ArgumentNullException("encryptKey");
  std::string text = Utf8::Decode(encryptKey);
  if (Utf16Units(text) < kKeyBytes) throw ArgumentException(kKeyTooShort, "encryptKey");
  // Eight characters take exactly 8 UTF-8 bytes only when all of them are ASCII.
  auto first = text.substr(0, kKeyBytes);
  if (std::any_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    throw ArgumentException(kBadKeySize, "encryptKey");
  }
  std::array<uint8_t, kKeyBytes> key;
  std::memcpy(key.data(), first.data(), kKeyBytes);
  return key;
}

// DES in CBC mode. OpenSSL 3 offers single DES only through its legacy provider, so this runs
// triple DES with the key three times over, which is the same cipher.
class DesCipher {
 public:
  DesCipher(std::string_view encryptKey, bool encrypt)
      : m_context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free) {
    auto key = CipherKey(encryptKey);
    uint8_t tripled[3 * kKeyBytes];
    // Triple DES encrypts, decrypts and encrypts again; with equal keys the first two passes
    // cancel out and one DES pass remains.
    for (size_t i = 0; i < 3; ++i) std::memcpy(tripled + i * kKeyBytes, key.data(), kKeyBytes);
    auto iv = Keys();
    if (!m_context || EVP_CipherInit_ex(m_context.get(), EVP_des_ede3_cbc(), nullptr, tripled, iv.data(),
                                        encrypt ? 1 : 0) != 1) {
      throw CorvaneException("DES初始化失败。");
    }
  }

  /// Appends what `input` gives to `output`.
  void Update(std::span<const uint8_t> input, std::vector<uint8_t>& output) {
    while (!input.empty()) {
      auto piece = input.first(std::min(input.size(), kMaxPiece));
      size_t start = output.size();
      // One call can write up to a block more than its input, because the context carries bytes
      // over from earlier calls. The vector is cut to the written count afterwards.
      output.resize(start + piece.size() + kBlockBytes);
      int written = 0;
      if (EVP_CipherUpdate(m_context.get(), output.data() + start, &written, piece.data(),
                           static_cast<int>(piece.size())) != 1) {
        throw FormatException(kBadCipherText);
      }
      output.resize(start + static_cast<size_t>(written));
      input = input.subspan(piece.size());
    }
  }

  /// Appends the last block (the padding, when encrypting).
  void Finish(std::vector<uint8_t>& output) {
    size_t start = output.size();
    output.resize(start + kBlockBytes);
    int written = 0;
    // Encrypting adds 1 to 8 padding bytes, so 16 bytes become 24 and empty input becomes 8.
    // Decrypting holds the last block back until here, so bad padding, a partial block or empty
    // input fails only now.
    if (EVP_CipherFinal_ex(m_context.get(), output.data() + start, &written) != 1) {
      throw FormatException(kBadCipherText);
    }
    output.resize(start + static_cast<size_t>(written));
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> m_context;
};

std::vector<uint8_t> Transform(std::span<const uint8_t> data, std::string_view encryptKey, bool encrypt) {
  DesCipher cipher(encryptKey, encrypt);
  std::vector<uint8_t> output;
  output.reserve(data.size() + kBlockBytes);
  cipher.Update(data, output);
  cipher.Finish(output);
  return output;
}

void TransformStream(Stream& inStream, Stream& outStream, std::string_view encryptKey, bool encrypt) {
  DesCipher cipher(encryptKey, encrypt);
  // Ending the cipher's output ends this wrapper, never the caller's stream.
  WrapStream target(outStream);
  ByteBlock readBuffer(kChunkSize);
  std::vector<uint8_t> produced;
  // A Position past the end counts as nothing left; encrypting then still writes one block of
  // padding.
  int64_t remaining = std::max<int64_t>(0, inStream.Length() - inStream.Position());
  while (remaining > 0) {
    auto want = static_cast<size_t>(std::min<int64_t>(remaining, kChunkSize));
    int32_t read = inStream.Read(std::span<uint8_t>(readBuffer.Buffer(), want));
    // A stream that ends early does not fail here: encrypting pads what was read, and decrypting
    // leaves the check to Finish.
    if (read <= 0) break;
    remaining -= read;
    produced.clear();
    cipher.Update(std::span<const uint8_t>(readBuffer.Buffer(), static_cast<size_t>(read)), produced);
    target.Write(produced);
  }
  produced.clear();
  cipher.Finish(produced);
  target.Write(produced);
  target.Close();
}

}  // namespace

std::array<uint8_t, 8> Keys() {
  uint64_t packed = KeysSlot().load(std::memory_order_acquire);
  std::array<uint8_t, 8> keys;
  std::memcpy(keys.data(), &packed, sizeof packed);
  return keys;
}

// Decrypting needs the vector that encrypting used. In CBC mode it enters only the first 8 bytes
// of plain text, so a different one garbles those, and in longer data the padding check does not
// notice.
void SetKeys(const std::array<uint8_t, 8>& keys) {
  KeysSlot().store(Pack(keys), std::memory_order_release);
}

std::vector<uint8_t> EncryptDES(std::span<const uint8_t> data, std::string_view encryptKey) {
  return Transform(data, encryptKey, true);
}

std::vector<uint8_t> DecryptDES(std::span<const uint8_t> data, std::string_view encryptKey) {
  return Transform(data, encryptKey, false);
}

void StreamEncryptDES(Stream& inStream, Stream& outStream, std::string_view encryptKey) {
  TransformStream(inStream, outStream, encryptKey, true);
}

void StreamDecryptDES(Stream& inStream, Stream& outStream, std::string_view encryptKey) {
  TransformStream(inStream, outStream, encryptKey, false);
}

}  // namespace Corvane::DataSecurity
