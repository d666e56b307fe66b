#include <corvane/core/files/FileUtility.h>

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/files/DirectoryUtility.h>

namespace Corvane {

namespace {

constexpr double kKiB = 1024.0;
constexpr int64_t kKiBBytes = 1024;
constexpr int64_t kMiBBytes = kKiBBytes * 1024;
constexpr int64_t kGiBBytes = kMiBBytes * 1024;
constexpr const char* kNotAbsolute = "无效的 URI: 无法确定 URI 的格式。";

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DirectoryExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

/// The first "stem(n)suffix" beside `path` for which `taken` is false.
template <class Taken>
std::filesystem::path FirstFreeName(const std::filesystem::path& path, const std::string& suffix,
                                    Taken taken) {
  std::string stem = path.stem().string();
  for (uint64_t n = 1;; ++n) {
    auto candidate = path.parent_path() / fmt::format("{0}({1}){2}", stem, n, suffix);
    if (!taken(candidate)) return candidate;
  }
}

/// An absolute location: a file path, or a URI split into scheme, authority and path. The path of
/// a file URI is decoded, so that it compares with plain paths; other URIs keep their escapes.
struct Location {
  std::string Scheme;
  std::string Authority;
  std::string Path;
  bool Escaped = false;
  bool IsFile() const { return Scheme == "file"; }
};

std::string PercentDecode(const std::string& text);

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsSchemeChar(char c, bool first) {
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

Location ParseLocation(const std::string& text) {
  if (text.starts_with('/')) return {"file", "", text};
  size_t colon = 0;
  while (colon < text.size() && IsSchemeChar(text[colon], colon == 0)) ++colon;
  if (colon == 0 || colon >= text.size() || text[colon] != ':') throw FormatException(kNotAbsolute);
  Location location{Lower(text.substr(0, colon)), "", text.substr(colon + 1)};
  if (location.Path.starts_with("//")) {
    size_t slash = location.Path.find('/', 2);
    location.Authority = location.Path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    location.Path = slash == std::string::npos ? "/" : location.Path.substr(slash);
  }
  if (location.Path.empty()) throw FormatException(kNotAbsolute);
  if (location.IsFile()) {
    location.Path = PercentDecode(location.Path);
  } else {
    location.Escaped = true;
  }
  return location;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

/// The locations of GetRelativePath's arguments, or its argument errors.
std::pair<Location, Location> ParseRelativePathArguments(const std::string& relativeTo,
                                                         const std::string& path) {
  if (relativeTo.empty()) throw ArgumentNullException("relativeTo");
  if (path.empty()) throw ArgumentNullException("path");
  return {ParseLocation(relativeTo), ParseLocation(path)};
}

std::string RelativePath(const Location& base, const Location& target, const std::string& path) {
  if (base.Scheme != target.Scheme || base.Authority != target.Authority) return path;
  // A file base is a folder even without its closing separator; a URI base ends at its last '/'.
  std::string baseFolder = base.Path;
  if (base.IsFile() && !baseFolder.ends_with('/')) baseFolder.push_back('/');
  baseFolder.erase(baseFolder.rfind('/') + 1);
  auto relative = std::filesystem::path(target.Path)
                      .lexically_normal()
                      .lexically_relative(std::filesystem::path(baseFolder).lexically_normal())
                      .generic_string();
  return target.Escaped ? PercentDecode(relative) : relative;
}

}  // namespace

std::filesystem::path FileUtility::GetDuplicateFileName(const std::filesystem::path& filePath) {
  if (!FileExists(filePath)) return filePath;
  return FirstFreeName(filePath, filePath.extension().string(), FileExists);
}

std::filesystem::path FileUtility::GetDuplicateDirectoryName(const std::filesystem::path& directoryPath) {
  if (!DirectoryExists(directoryPath)) return directoryPath;
  auto folder = directoryPath.has_filename() ? directoryPath : directoryPath.parent_path();
  return FirstFreeName(folder, "", DirectoryExists);
}

std::string FileUtility::ToFileLengthString(int64_t length) {
  if (length < kKiBBytes) return fmt::format("{}B", length);
  if (length < kMiBBytes) return fmt::format("{:.2f}Kb", static_cast<double>(length) / kKiB);
  if (length < kGiBBytes) return fmt::format("{:.2f}Mb", static_cast<double>(length) / (kKiB * kKiB));
  return fmt::format("{:.2f}Gb", static_cast<double>(length) / (kKiB * kKiB * kKiB));
}

std::vector<std::string> FileUtility::GetIncludeFileNames(const std::filesystem::path& folder) {
  return detail::FolderEntryNames(folder, false);
}

std::string FileUtility::GetRelativePath(const std::string& relativeTo, const std::string& path) {
  auto [base, target] = ParseRelativePathArguments(relativeTo, path);
  return RelativePath(base, target, path);
}

void FileUtility::Delete(const std::filesystem::path& filePath) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(filePath, error);
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) return;
  if (::unlink(filePath.c_str()) == 0) return;
  int failure = errno;
  if (failure != ENOENT) {
    throw std::filesystem::filesystem_error("unlink", filePath,
                                            std::error_code(failure, std::system_category()));
  }
}

Task<std::filesystem::path> FileUtility::GetDuplicateFileNameAsync(std::filesystem::path filePath) {
  return RunOnPool([filePath = std::move(filePath)] { return GetDuplicateFileName(filePath); });
}

Task<std::filesystem::path> FileUtility::GetDuplicateDirectoryNameAsync(std::filesystem::path directoryPath) {
  return RunOnPool(
      [directoryPath = std::move(directoryPath)] { return GetDuplicateDirectoryName(directoryPath); });
}

Task<std::string> FileUtility::ToFileLengthStringAsync(int64_t length) {
  return RunOnPool([length] { return ToFileLengthString(length); });
}

Task<std::string> FileUtility::GetRelativePathAsync(const std::string& relativeTo, std::string path) {
  auto [base, target] = ParseRelativePathArguments(relativeTo, path);
  return RunOnPool([base = std::move(base), target = std::move(target), path = std::move(path)] {
    return RelativePath(base, target, path);
  });
}

Task<void> FileUtility::DeleteAsync(std::filesystem::path filePath) {
  return RunOnPool([filePath = std::move(filePath)] { Delete(filePath); });
}

}  // namespace Corvane
