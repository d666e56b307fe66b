#include <corvane/http/messages/HttpHeaders.h>

#include <array>
#include <string>

#include <corvane/core/utility/DescriptionAttribute.h>

namespace Corvane {

namespace {

constexpr std::array<std::string_view, 53> kNames = {"cache-control",
                                                     "connection",
                                                     "date",
                                                     "keep-alive",
                                                     "pragma",
                                                     "trailer",
                                                     "transfer-encoding",
                                                     "upgrade",
                                                     "via",
                                                     "warning",
                                                     "allow",
                                                     "content-length",
                                                     "content-type",
                                                     "content-encoding",
                                                     "content-language",
                                                     "content-location",
                                                     "content-md5",
                                                     "content-range",
                                                     "expires",
                                                     "last-modified",
                                                     "accept",
                                                     "accept-charset",
                                                     "accept-encoding",
                                                     "accept-language",
                                                     "authorization",
                                                     "cookie",
                                                     "expect",
                                                     "from",
                                                     "host",
                                                     "if-match",
                                                     "if-modified-since",
                                                     "if-none-match",
                                                     "if-range",
                                                     "if-unmodified-since",
                                                     "max-forwards",
                                                     "proxy-authorization",
                                                     "referer",
                                                     "range",
                                                     "te",
                                                     "translate",
                                                     "user-agent",
                                                     "accept-ranges",
                                                     "age",
                                                     "etag",
                                                     "location",
                                                     "proxy-authenticate",
                                                     "retry-after",
                                                     "server",
                                                     "set-cookie",
                                                     "vary",
                                                     "www-authenticate",
                                                     "origin",
                                                     "content-disposition"};

constexpr std::array<const char*, 53> kMembers = {"CacheControl",
                                                  "Connection",
                                                  "Date",
                                                  "KeepAlive",
                                                  "Pragma",
                                                  "Trailer",
                                                  "TransferEncoding",
                                                  "Upgrade",
                                                  "Via",
                                                  "Warning",
                                                  "Allow",
                                                  "ContentLength",
                                                  "ContentType",
                                                  "ContentEncoding",
                                                  "ContentLanguage",
                                                  "ContentLocation",
                                                  "ContentMd5",
                                                  "ContentRange",
                                                  "Expires",
                                                  "LastModified",
                                                  "Accept",
                                                  "AcceptCharset",
                                                  "AcceptEncoding",
                                                  "AcceptLanguage",
                                                  "Authorization",
                                                  "Cookie",
                                                  "Expect",
                                                  "From",
                                                  "Host",
                                                  "IfMatch",
                                                  "IfModifiedSince",
                                                  "IfNoneMatch",
                                                  "IfRange",
                                                  "IfUnmodifiedSince",
                                                  "MaxForwards",
                                                  "ProxyAuthorization",
                                                  "Referer",
                                                  "Range",
                                                  "Te",
                                                  "Translate",
                                                  "UserAgent",
                                                  "AcceptRanges",
                                                  "Age",
                                                  "ETag",
                                                  "Location",
                                                  "ProxyAuthenticate",
                                                  "RetryAfter",
                                                  "Server",
                                                  "SetCookie",
                                                  "Vary",
                                                  "WwwAuthenticate",
                                                  "Origin",
                                                  "ContentDisposition"};

}  // namespace

std::string_view HeaderName(HttpHeaders header) {
  const auto index = static_cast<size_t>(header);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

void Describe(TypeBuilder<HttpHeaders>& type) {
  type.Name("HttpHeaders");
  for (size_t i = 0; i < kNames.size(); ++i) {
    type.Enumerator(kMembers[i], static_cast<HttpHeaders>(i), DescriptionAttribute(std::string(kNames[i])));
  }
}

}  // namespace Corvane
