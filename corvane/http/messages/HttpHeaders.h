#pragma once

#include <cstdint>
#include <string_view>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Header names of HTTP/1.1. Each member's description is its wire name, always lower case.
enum class HttpHeaders : uint8_t {
  CacheControl = 0,
  Connection = 1,
  Date = 2,
  KeepAlive = 3,
  Pragma = 4,
  Trailer = 5,
  TransferEncoding = 6,
  Upgrade = 7,
  Via = 8,
  Warning = 9,
  Allow = 10,
  ContentLength = 11,
  ContentType = 12,
  ContentEncoding = 13,
  ContentLanguage = 14,
  ContentLocation = 15,
  ContentMd5 = 16,
  ContentRange = 17,
  Expires = 18,
  LastModified = 19,
  Accept = 20,
  AcceptCharset = 21,
  AcceptEncoding = 22,
  AcceptLanguage = 23,
  Authorization = 24,
  Cookie = 25,
  Expect = 26,
  From = 27,
  Host = 28,
  IfMatch = 29,
  IfModifiedSince = 30,
  IfNoneMatch = 31,
  IfRange = 32,
  IfUnmodifiedSince = 33,
  MaxForwards = 34,
  ProxyAuthorization = 35,
  Referer = 36,
  Range = 37,
  Te = 38,
  Translate = 39,
  UserAgent = 40,
  AcceptRanges = 41,
  Age = 42,
  ETag = 43,
  Location = 44,
  ProxyAuthenticate = 45,
  RetryAfter = 46,
  Server = 47,
  SetCookie = 48,
  Vary = 49,
  WwwAuthenticate = 50,
  Origin = 51,
  ContentDisposition = 52,
};

/// The wire name of `header`; empty for a value outside the enumeration.
std::string_view HeaderName(HttpHeaders header);

/// The description of HttpHeaders, so StringResStore::GetDescription reads the wire names.
void Describe(TypeBuilder<HttpHeaders>& type);

}  // namespace Corvane
