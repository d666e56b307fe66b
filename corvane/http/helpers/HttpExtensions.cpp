#include <corvane/http/helpers/HttpExtensions.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>

#include <corvane/core/Exceptions.h>
#include <corvane/core/files/FilePool.h>
#include <corvane/core/files/FileStorage.h>
#include <corvane/core/files/FileStorageReader.h>
#include <corvane/core/utility/FlowGate.h>
#include <corvane/http/helpers/HttpTools.h>
#include <corvane/http/messages/HttpRange.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/sockets/adapters/OverlengthException.h>

namespace Corvane {

namespace {

constexpr const char* kBodyError = "获取数据体错误。";
constexpr const char* kTooLargeToLoad = "当该对象不支持写入时，仅支持1Mb以内的文件。";
constexpr std::string_view kNotFoundPage = "<html><body><h1>404 -PYRN Not Found</h1></body></html>";

std::string Extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Ends a response whose stream failed; the stream's own failure is the one to report.
void CompleteQuietly(HttpResponse& response) {
  try {
    response.Complete();
  } catch (...) {
  }
}

void StreamRange(HttpResponse& response, FileStorageReader& reader, int64_t start, int64_t length,
                 int64_t maxSpeed, int32_t bufferLen) {
  if (length <= 0) return;
  reader.SetPosition(start);
  FlowGate gate;
  gate.SetMaximum(maxSpeed);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(bufferLen, 1)));
  int64_t remaining = length;
  try {
    while (remaining > 0) {
      const auto want =
          static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(buffer.size())));
      const int32_t count = reader.Read(std::span(buffer.data(), want));
      if (count <= 0) break;
      gate.AddCheckWait(count);
      response.WriteContent(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(count)));
      remaining -= count;
    }
  } catch (...) {
    // Once the header is out the peer waits for the declared rest, so the connection ends; before
    // that the caller may still answer the failure.
    if (remaining < length) CompleteQuietly(response);
    throw;
  }
  // The file shrank: the peer was promised more, so the connection ends rather than hangs.
  if (remaining > 0) response.Complete();
}

}  // namespace

namespace detail {

void SetHeaderValue(HttpBase& message, std::string_view name, std::string value) {
  if (name.empty()) return;
  message.SetHeaderByKey(HttpText::ToLower(name), std::move(value));
}

void ReplaceHeaderValue(HttpBase& message, std::string_view name, std::string value) {
  message.Headers().Set(name, std::move(value));
}

void SetTextBody(HttpBase& message, std::string_view text, const char* contentType) {
  message.SetContent(std::vector<uint8_t>(text.begin(), text.end()));
  ReplaceHeaderValue(message, "content-type", contentType);
}

void SetContentTypeByExtension(HttpBase& message, std::string_view extension) {
  std::string type = HttpTools::GetContentTypeFromExtension(extension);
  ReplaceHeaderValue(message, "content-type", type);
  message.SetContentType(std::move(type));
}

std::optional<int64_t> ParseEnum(const TypeInfo& type, std::string_view text) {
  text = HttpText::Trim(text);
  for (const EnumMember& member : type.EnumMembers()) {
    if (member.Name == text) return member.Value;
  }
  // A sign may lead the number, as the platform parse allows; from_chars takes only "-".
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace detail

HttpRequest& AsGet(HttpRequest& request) {
  return AsMethod(request, "GET");
}
HttpRequest& AsPost(HttpRequest& request) {
  return AsMethod(request, "POST");
}
HttpRequest& AsPut(HttpRequest& request) {
  return AsMethod(request, "PUT");
}
HttpRequest& AsDelete(HttpRequest& request) {
  return AsMethod(request, "DELETE");
}

HttpRequest& AsMethod(HttpRequest& request, std::string method) {
  request.SetMethod(std::move(method));
  return request;
}

HttpRequest& InitHeaders(HttpRequest& request) {
  SetHeader(request, HttpHeaders::Connection, "keep-alive");
  SetHeader(request, HttpHeaders::Pragma, "no-cache");
  SetHeader(request, HttpHeaders::UserAgent, "Corvane.Http");
  SetHeader(request, HttpHeaders::Accept, "*/*");
  SetHeader(request, HttpHeaders::AcceptEncoding, "identity");
  return request;
}

HttpRequest& SetHost(HttpRequest& request, std::string host) {
  return SetHeader(request, HttpHeaders::Host, std::move(host));
}

HttpResponse& SetContentTypeFromFileName(HttpResponse& response, std::string_view fileName) {
  return SetHeader(response, HttpHeaders::ContentDisposition,
                   "attachment;filename=" + HttpText::UrlEncodeFileName(fileName));
}

HttpResponse& SetStatus(HttpResponse& response, std::string status, std::string msg) {
  response.SetStatusCode(std::move(status));
  response.SetStatusMessage(std::move(msg));
  detail::ReplaceHeaderValue(response, "server", "Corvane.Http " + HttpBase::ServerVersion());
  detail::ReplaceHeaderValue(response, "date", HttpText::HttpDate(std::chrono::system_clock::now()));
  return response;
}

bool UrlEquals(const HttpRequest& request, std::string_view url) {
  if (request.RelativeURL().empty() || url.empty()) return false;
  return HttpText::EqualsIgnoreCase(request.RelativeURL(), url);
}

HttpResponse& UrlNotFind(HttpResponse& response) {
  response.SetContent(std::vector<uint8_t>(kNotFoundPage.begin(), kNotFoundPage.end()));
  response.SetStatusCode("404");
  response.SetStatusMessage("Not Found");
  detail::ReplaceHeaderValue(response, "content-type", "text/html;charset=utf-8");
  response.SetContentType("text/html;charset=utf-8");
  return response;
}

std::string GetBody(HttpBase& message) {
  std::vector<uint8_t> body;
  if (!message.TryGetContent(body)) throw CorvaneException(kBodyError);
  return std::string(body.begin(), body.end());
}

std::string GetBoundary(const HttpBase& message) {
  const auto& type = message.ContentType();
  if (!type || type->empty()) return {};
  const auto pieces = HttpText::SplitOutsideQuotes(*type, ';');
  for (size_t i = 1; i < pieces.size(); ++i) {
    const auto piece = HttpText::Trim(pieces[i]);
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    if (HttpText::EqualsIgnoreCase(HttpText::Trim(piece.substr(0, equals)), "boundary"))
      return std::string(HttpText::Unquote(HttpText::Trim(piece.substr(equals + 1))));
  }
  return {};
}

std::optional<MultifileCollection> GetMultifileCollection(const std::shared_ptr<HttpRequest>& request) {
  if (!request || GetBoundary(*request).empty()) return std::nullopt;
  return MultifileCollection(request);
}

HttpResponse& FromFile(HttpResponse& response, const std::string& filePath, const HttpRequest* request,
                       std::optional<std::string> fileName, int64_t maxSpeed, int32_t bufferLen) {
  auto reader = FilePool::Default().GetReader(filePath);
  const int64_t fileLength = reader->GetFileStorage()->Length();
  SetContentTypeByExtension(response, Extension(filePath));
  SetContentTypeFromFileName(response,
                             fileName ? *fileName : std::filesystem::path(filePath).filename().string());
  SetHeader(response, HttpHeaders::AcceptRanges, "bytes");

  if (!response.CanWrite()) {
    if (fileLength > NoCacheMaxSize) throw OverlengthException(kTooLargeToLoad);
    std::vector<uint8_t> content;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(bufferLen, 1)));
    for (;;) {
      const int32_t count = reader->Read(buffer);
      if (count <= 0) break;
      content.insert(content.end(), buffer.begin(), buffer.begin() + count);
    }
    response.SetContent(std::move(content));
    return response;
  }

  int64_t start = 0;
  int64_t length = fileLength;
  const auto rangeHeader = request ? request->GetHeader(HttpHeaders::Range) : std::nullopt;
  if (!rangeHeader) {
    SetStatus(response, "200", "Success");
  } else if (const auto range = HttpRange::GetRange(*rangeHeader, fileLength)) {
    start = std::max<int64_t>(range->Start, 0);
    if (start >= fileLength) {
      SetStatus(response, "416", "Range Not Satisfiable");
      SetHeader(response, HttpHeaders::ContentRange, "bytes */" + std::to_string(fileLength));
      response.SetContentLength(0);
      response.Answer();
      return response;
    }
    length = std::min(range->Length - (start - range->Start), fileLength - start);
    SetStatus(response, "206", "Partial Content");
    SetHeader(response, HttpHeaders::ContentRange,
              "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
                  std::to_string(fileLength));
  }
  response.SetContentLength(length);
  StreamRange(response, *reader, start, length, maxSpeed, bufferLen);
  return response;
}

}  // namespace Corvane
