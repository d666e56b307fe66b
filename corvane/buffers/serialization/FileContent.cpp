/*
 * Replaces or reads whole files. Writing fills a separately named neighbour file and renames it
 * over the target, so the path leads to the old content until the new one is complete. Reading as
 * text goes through the byte reader, then lets the first bytes decide: a UTF-8 mark is cut off, a
 * UTF-16 mark sends the rest to FromUtf16, and text without a mark is returned unchanged, with no
 * check that it is UTF-8.
 */
#include <corvane/buffers/serialization/FileContent.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <corvane/buffers/Utf8.h>

namespace Corvane {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// UTF-16 text to UTF-8; an unpaired surrogate or a lone last byte becomes U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  constexpr uint32_t kReplacement = 0xFFFD;
  auto unit = [&](size_t at) -> uint32_t {
    auto first = static_cast<uint8_t>(bytes[at]);
    auto second = static_cast<uint8_t>(bytes[at + 1]);
    return bigEndian ? (first << 8) | second : (second << 8) | first;
  };
  std::string text;
  text.reserve(bytes.size());
  size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    uint32_t point = unit(at);
    if (point >= 0xD800 && point <= 0xDBFF && at + 3 < bytes.size()) {
      uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Its second unit is
        // consumed on top of the loop's own step.
        Utf8::Append(0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00), text);
        at += 2;
        continue;
      }
    }
    // A high surrogate without its partner is replaced alone; the following unit gets its own
    // pass.
    Utf8::Append(point >= 0xD800 && point <= 0xDFFF ? kReplacement : point, text);
  }
  if (at < bytes.size()) Utf8::Append(kReplacement, text);
  return text;
}

}  // namespace

void ReplaceFileContent(const std::filesystem::path& path, std::string_view content) {
  static std::atomic<uint64_t> counter{0};
  std::filesystem::path temporary = path;
  // Process id and counter keep concurrent writers apart, and staying in the same directory lets
  // rename work within one file system.
  temporary += ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // Tested after close, since buffered bytes may fail only when flushed; a failed open shows up
    // here too.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw std::filesystem::filesystem_error("无法写入文件", path,
                                              std::make_error_code(std::errc::io_error));
    }
  }
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (!error && std::filesystem::is_regular_file(status))
    std::filesystem::permissions(temporary, status.permissions(), error);
  // rename sets error anew, so a failure to copy the permissions does not stop the replacement.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw std::filesystem::filesystem_error("无法写入文件", path, error);
  }
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::filesystem::filesystem_error("找不到文件", path,
                                            std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw std::filesystem::filesystem_error("无法读取文件", path, std::make_error_code(std::errc::io_error));
  return bytes;
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (view.starts_with(kUtf8Mark)) return std::string(view.substr(kUtf8Mark.size()));
  if (view.starts_with(kUtf16LittleMark)) return FromUtf16(view.substr(2), false);
  if (view.starts_with(kUtf16BigMark)) return FromUtf16(view.substr(2), true);
  return std::string(view);
}

}  // namespace Corvane
