/*
 * Cleans and classifies addresses, paths and file names as plain text, with no file or network
 * access and no shared state. IsIP and DecimalIPHost both rest on ParseIPv4, so a host is
 * rewritten exactly when its address part would be accepted. FormatAssetPath chains ReplaceAll and
 * Trim, whose order decides the result.
 */
#include <app/views/model/Tools.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Castwell::Tools {

namespace {

constexpr int kIPv4Parts = 4;
constexpr int kMaxPartDigits = 3;
constexpr int kMaxPartValue = 255;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The four parts of a dotted IPv4 text, as decimal numbers; none when it is not one.
std::optional<std::array<int, kIPv4Parts>> ParseIPv4(std::string_view ip) {
  std::array<int, kIPv4Parts> parts{};
  size_t at = 0;
  for (int i = 0; i < kIPv4Parts; ++i) {
    if (i > 0) {
      if (at >= ip.size() || ip[at] != '.') return std::nullopt;
      ++at;
    }
    int digits = 0;
    int value = 0;
    // Stopping at three digits keeps value at 999 or less, so it cannot overflow. A fourth digit
    // is left unread: in "1234.0.0.1" the 4 stands where the next part needs its dot, and the text
    // is refused.
    while (at < ip.size() && IsDigit(ip[at]) && digits < kMaxPartDigits) {
      value = value * 10 + (ip[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > kMaxPartValue) return std::nullopt;
    parts[static_cast<size_t>(i)] = value;
  }
  // Refuses text left after the fourth part, such as a port or a space.
  if (at != ip.size()) return std::nullopt;
  return parts;
}

// `from` must not be empty, as the search would then match at the same place forever. Replaced
// text is not scanned again, so turning "//" into "/" makes "////" into "//".
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  while (true) {
    size_t next = text.find(from, at);
    if (next == std::string_view::npos) break;
    out.append(text.substr(at, next - at));
    out.append(to);
    at = next + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> endings) {
  for (auto ending : endings) {
    if (text.ends_with(ending)) return true;
  }
  return false;
}

}  // namespace

bool IsIP(std::string_view ip) {
  return ParseIPv4(ip).has_value();
}

std::string DecimalIPHost(std::string_view host) {
  size_t colon = host.rfind(':');
  std::string_view address = colon == std::string_view::npos ? host : host.substr(0, colon);
  auto parts = ParseIPv4(address);
  if (!parts) return std::string(host);
  std::string out;
  for (size_t i = 0; i < parts->size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string((*parts)[i]);
  }
  if (colon != std::string_view::npos) out.append(host.substr(colon));
  return out;
}

std::string FormatAssetPath(std::string_view filePath) {
  std::string path = ReplaceAll(filePath, "\\", "/");
  path = Trim(ReplaceAll(path, "//", "/"));
  // Shortens runs that the pass above left: six slashes became three there and become one here.
  return Trim(ReplaceAll(path, "///", "/"));
}

std::string FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsImg(std::string_view fileName) {
  return EndsWithAny(fileName, {".png", ".jpg", ".jpeg", ".bmp", ".BMP", ".PNG", ".JPG", ".JPEG"});
}

bool IsStream(std::string_view fileName) {
  for (std::string_view scheme : {"http://", "rtp://", "mms://", "rtsp://"}) {
    if (fileName.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace Castwell::Tools
