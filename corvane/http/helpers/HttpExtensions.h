#pragma once
// The chaining helpers of requests and responses. Each takes the message first and, where it
// returns one, returns that same message:
//
//   HttpRequest request;
//   InitHeaders(AsGet(request)).SetUrl("/index.html");
//   SetStatus(response).Answer();
//
// SetStatus and the body helpers replace "date", "server" and "content-type"; SetHeader adds.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <corvane/core/TypeBuilder.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/http/messages/MultifileCollection.h>

namespace Corvane {

/// The largest file that FromFile loads whole into a response that cannot be streamed.
inline constexpr int64_t NoCacheMaxSize = 1048576;
/// FromFile's default rate, bytes a second.
inline constexpr int64_t kDefaultFileSpeed = 10485760;
inline constexpr int32_t kDefaultFileBuffer = 65536;

template <class T>
concept HttpMessage = std::derived_from<T, HttpBase>;

namespace detail {
void SetHeaderValue(HttpBase& message, std::string_view name, std::string value);
void ReplaceHeaderValue(HttpBase& message, std::string_view name, std::string value);
void SetTextBody(HttpBase& message, std::string_view text, const char* contentType);
void SetContentTypeByExtension(HttpBase& message, std::string_view extension);
/// The value of a member named `text` in `type`'s description, or the decimal number `text`.
std::optional<int64_t> ParseEnum(const TypeInfo& type, std::string_view text);
}  // namespace detail

HttpRequest& AsGet(HttpRequest& request);
HttpRequest& AsPost(HttpRequest& request);
HttpRequest& AsPut(HttpRequest& request);
HttpRequest& AsDelete(HttpRequest& request);
/// The method as given (CONNECT, the CorvaneRpc upgrade).
HttpRequest& AsMethod(HttpRequest& request, std::string method);
/// "connection" "keep-alive", "pragma" "no-cache", "user-agent" "Corvane.Http", "accept" "*/*",
/// "accept-encoding" "identity" (nothing here decodes a compressed body).
HttpRequest& InitHeaders(HttpRequest& request);
HttpRequest& SetHost(HttpRequest& request, std::string host);

template <HttpMessage T>
T& SetHeader(T& message, HttpHeaders header, std::string value) {
  HttpBase& base = message;
  detail::SetHeaderValue(base, HeaderName(header), std::move(value));
  return message;
}
/// Adds under the lower-cased name; nothing for an empty name.
template <HttpMessage T>
T& SetHeader(T& message, std::string_view fieldName, std::string value) {
  HttpBase& base = message;
  detail::SetHeaderValue(base, fieldName, std::move(value));
  return message;
}
/// The body is the UTF-8 text.
template <HttpMessage T>
T& SetContent(T& message, std::string_view text) {
  message.SetContent(std::vector<uint8_t>(text.begin(), text.end()));
  return message;
}
/// ContentLength only; the header is written from it.
template <HttpMessage T>
T& SetContentLength(T& message, int64_t value) {
  message.SetContentLength(value);
  return message;
}
template <HttpMessage T>
T& SetContentTypeByExtension(T& message, std::string_view extension) {
  detail::SetContentTypeByExtension(message, extension);
  return message;
}
template <HttpMessage T>
T& FromText(T& message, std::string_view text) {
  detail::SetTextBody(message, text, "text/plain;charset=UTF-8");
  return message;
}
template <HttpMessage T>
T& FromJson(T& message, std::string_view text) {
  detail::SetTextBody(message, text, "application/json;charset=UTF-8");
  return message;
}
template <HttpMessage T>
T& FromXML(T& message, std::string_view text) {
  detail::SetTextBody(message, text, "application/xml;charset=UTF-8");
  return message;
}
template <HttpMessage T>
T& WriteContent(T& message, std::span<const uint8_t> buffer) {
  message.WriteContent(buffer);
  return message;
}

/// "content-disposition" "attachment;filename=" and the URL-encoded name.
HttpResponse& SetContentTypeFromFileName(HttpResponse& response, std::string_view fileName);
/// Status and message, "server" "Corvane.Http <version>" and the current "date".
HttpResponse& SetStatus(HttpResponse& response, std::string status = "200", std::string msg = "Success");
/// False when either is empty; else equal without regard to case.
bool UrlEquals(const HttpRequest& request, std::string_view url);
/// "404 Not Found" with the not-found page as "text/html;charset=utf-8".
HttpResponse& UrlNotFind(HttpResponse& response);
/// The whole body as UTF-8 text; CorvaneException "获取数据体错误。" when it cannot be had.
std::string GetBody(HttpBase& message);
/// The "boundary" parameter of ContentType without its quotes, or empty.
std::string GetBoundary(const HttpBase& message);
/// None without a boundary.
std::optional<MultifileCollection> GetMultifileCollection(const std::shared_ptr<HttpRequest>& request);

/// Reads an enumeration from text through its description: true with the value when `text`,
/// blanks around it aside, is a member's name (letter case counts) or a decimal number that fits
/// the enumeration's integer (it need not name a member); false with `result` unchanged otherwise.
template <class T>
requires std::is_enum_v<T>
bool GetEnum(std::string_view text, T& result) {
  using Underlying = std::underlying_type_t<T>;
  const auto value = detail::ParseEnum(TypeOf<T>(), text);
  if (!value || !std::in_range<Underlying>(*value)) return false;
  result = static_cast<T>(static_cast<Underlying>(*value));
  return true;
}

/// Sends a file: on a writable response it streams the file (or the first range of `request`'s
/// "range" header: 206, or 416 for a start at or past the end; the end and a suffix are clamped to
/// the file) at most `maxSpeed` bytes a second, and closes the connection when the file yields
/// fewer bytes than declared. An empty file sends nothing: the caller answers the response. On a
/// response that cannot be written it loads files up to NoCacheMaxSize whole (OverlengthException
/// "当该对象不支持写入时，仅支持1Mb以内的文件。" beyond). File errors reach the caller.
HttpResponse& FromFile(HttpResponse& response, const std::string& filePath, const HttpRequest* request,
                       std::optional<std::string> fileName = std::nullopt,
                       int64_t maxSpeed = kDefaultFileSpeed, int32_t bufferLen = kDefaultFileBuffer);

}  // namespace Corvane
