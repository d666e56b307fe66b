#include "views/model/Tools.h"

#include <array>
#include <regex>

namespace Castwell::Tools {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start).append(to);
  }
  return out.append(text, start);
}

std::string Trim(const std::string& text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

bool IsIP(std::string_view ip) {
  static const std::regex kIpv4(
      R"(((2[0-4][0-9]|25[0-5]|[01]?[0-9][0-9]?)\.){3}(2[0-4][0-9]|25[0-5]|[01]?[0-9][0-9]?))");
  return std::regex_match(ip.begin(), ip.end(), kIpv4);
}

std::string FormatAssetPath(std::string_view filePath) {
  std::string text = ReplaceAll(std::string(filePath), "\\", "/");
  text = Trim(ReplaceAll(std::move(text), "//", "/"));
  return Trim(ReplaceAll(std::move(text), "///", "/"));
}

bool IsImg(std::string_view fileName) {
  static constexpr std::array<std::string_view, 8> kEndings = {".png", ".jpg", ".jpeg", ".bmp",
                                                               ".BMP", ".PNG", ".JPG",  ".JPEG"};
  for (auto ending : kEndings) {
    if (fileName.ends_with(ending)) return true;
  }
  return false;
}

bool IsStream(std::string_view fileName) {
  static constexpr std::array<std::string_view, 4> kSchemes = {"http://", "rtp://", "mms://", "rtsp://"};
  for (auto scheme : kSchemes) {
    if (fileName.starts_with(scheme)) return true;
  }
  return false;
}

std::string FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DecimalHost(std::string_view host) {
  const size_t colon = host.rfind(':');
  const std::string_view ip = colon == std::string_view::npos ? host : host.substr(0, colon);
  if (!IsIP(ip)) return std::string(host);
  std::string out;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t dot = part < 3 ? ip.find('.', start) : ip.size();
    out += std::to_string(std::stoi(std::string(ip.substr(start, dot - start))));
    if (part < 3) out += '.';
    start = dot + 1;
  }
  return colon == std::string_view::npos ? out : out + std::string(host.substr(colon));
}

}  // namespace Castwell::Tools
