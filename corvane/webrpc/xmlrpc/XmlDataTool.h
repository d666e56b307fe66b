#pragma once
// The XML-RPC documents and the mapping between their value elements and described types.
//
// Writing, by the value's type: null leaves the `value` empty; bool `boolean` (1 or 0); 8-, 16-
// and 32-bit integers and enumerations that fit `i4`; other integers `i8`; floating-point
// numbers `double` (NaN and infinities are refused); text and characters `string`; DateTime
// `dateTime.iso8601` (19980717T14:08:55, the clock time without a zone); byte arrays `base64`;
// lists and arrays `array`/`data`; optionals and pointers the value they hold; records `struct`
// with one `member` per field, then per readable property. Maps, time spans and tasks have no
// form and are refused, as are texts with characters XML 1.0 forbids (NUL, other controls).
//
// Reading, by element name: `i4`/`int`, `i8`, `boolean` (1, 0, true, false in any case),
// `double`, `dateTime.iso8601` (also with dashes), `base64` (line breaks allowed), `array` (also
// `arrays`) into a list or array type (any other type, the boxed Value too, gets its default),
// `struct` into a record (a member that names nothing of the type fails; a boxed Value gets a map
// of the members), `nil` and an empty `value` the type's default,
// and `string`, any other name or bare text the text. Numbers convert to the wanted numeric,
// enumeration or character type when they fit, else fail; text converts to a scalar target by
// its text form. Values nested deeper than kMaxDepth fail, in reading and in writing (a value that
// contains itself). Failures are FormatException, InvalidCastException or NotSupportedException.
//
// No DTD or external entity is read. Stateless; safe from any thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

class HttpRequest;
class HttpResponse;

class XmlDataTool {
 public:
  XmlDataTool() = delete;

  static constexpr int kMaxDepth = 64;

  /// A POST of the call document to `url` ("/" put in front when missing) with the standard
  /// client headers, `host` as Host and the XML content type.
  static std::shared_ptr<HttpRequest> CreateRequest(const std::string& host, const std::string& url,
                                                    std::string_view method,
                                                    std::span<const Value> parameters);
  /// Sets the response document of `value` as the body of `response`, leaving its status.
  static void CreatResponse(HttpResponse& response, const Value& value);

  /// `<?xml version="1.0"?><methodCall><methodName>…</methodName><params>…</params></methodCall>`
  /// without added white space; one `param` per argument.
  static std::string CreateCallDocument(std::string_view method, std::span<const Value> parameters);
  /// The indented `methodResponse` holding `value` (an empty `value` for null).
  static std::string CreateResponseDocument(const Value& value);
  /// The value element for `value`, as XML text (empty for null): what a `value` element holds.
  static std::string CreateParam(const Value& value);

  /// Reads a `value` element's content (given as the XML text of that `value` element) as `type`.
  static Value GetValue(std::string_view valueElement, const TypeInfo& type);
  /// Reads the result of a response document as `type`. FormatException when the text is not
  /// well-formed XML or its root is not `methodResponse`; a document without
  /// methodResponse/params/param (a fault document included) throws RpcException with the
  /// fault's `faultString` (or a fixed text).
  static Value ReadResponse(std::string_view xml, const TypeInfo& type);
};

/// A received call document. FormatException when the text is not well-formed XML.
class XmlRpcCallDocument {
 public:
  explicit XmlRpcCallDocument(std::string_view xml);
  ~XmlRpcCallDocument();
  XmlRpcCallDocument(XmlRpcCallDocument&&) noexcept;
  XmlRpcCallDocument& operator=(XmlRpcCallDocument&&) noexcept;

  /// The text of methodCall/methodName; none when it is missing.
  std::optional<std::string> MethodName() const;
  /// The number of methodCall/params/param elements.
  size_t ParamCount() const;
  /// The value of the `index`-th param read as `type` (see XmlDataTool).
  Value ReadParam(size_t index, const TypeInfo& type) const;

 private:
  struct Document;
  std::unique_ptr<Document> m_document;
};

}  // namespace Corvane
