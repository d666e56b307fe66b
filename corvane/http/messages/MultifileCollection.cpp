#include <corvane/http/messages/MultifileCollection.h>

#include <string_view>

#include <corvane/core/Exceptions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

namespace {

constexpr const char* kPipeState = "管道状态异常";
constexpr const char* kNoMarker = "没有发现由Boundary包裹的数据。";
constexpr const char* kShortPart = "表单数据的某一部分不完整。";
constexpr std::string_view kLineEnd = "\r\n";

// Start indexes of the delimiter lines, up to and including the closing one.
std::vector<size_t> FindMarkers(std::string_view body, std::string_view marker, bool& closed) {
  std::vector<size_t> found;
  closed = false;
  size_t from = 0;
  while (from <= body.size()) {
    const size_t at = body.find(marker, from);
    if (at == std::string_view::npos) break;
    from = at + 1;
    if (at != 0 && (at < 2 || body.substr(at - 2, 2) != kLineEnd)) continue;
    const std::string_view after = body.substr(at + marker.size(), 2);
    if (after == "--") {
      found.push_back(at);
      closed = true;
      break;
    }
    if (after != kLineEnd) continue;
    found.push_back(at);
    from = at + marker.size();
  }
  return found;
}

NameValueCollection ReadPartHeader(std::string_view header) {
  NameValueCollection pairs(NameComparison::OrdinalIgnoreCase);
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(kLineEnd, start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(start, end - start);
    start = end + kLineEnd.size();
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    const auto name = HttpText::Trim(line.substr(0, colon));
    const auto pieces = HttpText::SplitOutsideQuotes(line.substr(colon + 1), ';');
    pairs.Add(name, std::string(HttpText::Trim(pieces.front())));
    for (size_t i = 1; i < pieces.size(); ++i) {
      const auto piece = pieces[i];
      const size_t equals = piece.find('=');
      if (equals == std::string_view::npos || equals == 0) continue;
      pairs.Add(HttpText::Trim(piece.substr(0, equals)),
                std::string(HttpText::Unquote(HttpText::Trim(piece.substr(equals + 1)))));
    }
  }
  return pairs;
}

}  // namespace

std::vector<std::shared_ptr<IFormFile>> MultifileCollection::Split(const std::vector<uint8_t>& bytes,
                                                                   const std::string& boundary) {
  const std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string marker = "--" + boundary;
  bool closed = false;
  const auto markers = FindMarkers(body, marker, closed);
  if (markers.empty()) throw CorvaneException(kNoMarker);
  std::vector<std::shared_ptr<IFormFile>> files;
  for (size_t i = 0; i + 1 < markers.size(); ++i) {
    const size_t begin = markers[i] + marker.size() + kLineEnd.size();
    const size_t next = markers[i + 1];
    if (next < begin + kLineEnd.size()) throw FormatException(kShortPart);
    const std::string_view part = body.substr(begin, next - kLineEnd.size() - begin);
    size_t headerEnd = 0;
    size_t dataStart = 0;
    if (part.starts_with(kLineEnd)) {
      dataStart = kLineEnd.size();
    } else {
      headerEnd = part.find("\r\n\r\n");
      if (headerEnd == std::string_view::npos) throw FormatException(kShortPart);
      dataStart = headerEnd + 4;
    }
    const auto data = part.substr(dataStart);
    files.push_back(std::make_shared<InternalFormFile>(
        ReadPartHeader(part.substr(0, headerEnd)),
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(data.data()),
                             reinterpret_cast<const uint8_t*>(data.data()) + data.size())));
  }
  return files;
}

std::vector<std::shared_ptr<IFormFile>> MultifileCollection::Files() const {
  std::vector<uint8_t> body;
  if (!m_request || m_request->ContentComplated() == false || !m_request->TryGetContent(body))
    throw CorvaneException(kPipeState);
  return Split(body, GetBoundary(*m_request));
}

}  // namespace Corvane
