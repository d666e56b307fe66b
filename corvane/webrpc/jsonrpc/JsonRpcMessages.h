#pragma once
// The JSON-RPC 2.0 records as this system writes and reads them. Requests are
//   {"jsonrpc":"2.0","method":KEY,"params":[...],"id":"7"}       (id null for a notification)
// and replies carry either "result" or "error" ({"code":...,"message":...}), never both, with the
// request's id echoed in the JSON type it came with. Texts are compact UTF-8; invalid UTF-8 in a
// message is replaced, never an error. Keeps no state; safe from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <corvane/core/Value.h>
#include <corvane/rpc/registry/InvokeResult.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

class MethodInstance;

/// Error codes and texts the service answers with.
struct JsonRpcErrors {
  static constexpr int32_t kParseError = -32700;
  static constexpr int32_t kInvalidRequest = -32600;
  static constexpr int32_t kMethodNotFound = -32601;
  static constexpr int32_t kInvalidParams = -32602;
  static constexpr int32_t kInternalError = -32603;
  static constexpr const char* kNotFoundText = "函数未找到";
  static constexpr const char* kDisabledText = "函数已被禁用";
  static constexpr const char* kInternalText = "函数内部异常";
  static constexpr const char* kCountMismatchText = "调用参数计数不匹配";
  static constexpr const char* kParseErrorText = "Parse error";
  static constexpr const char* kInvalidRequestText = "Invalid Request";
};

/// The `error` member of a reply.
struct JsonRpcError {
  int32_t Code = 0;
  std::string Message;
};

/// The service's reading of one request. `Params` and `Id` are null when the member is missing;
/// `NeedResponse` is set by the service (an id that is present and not null), never read.
struct JsonRpcContext {
  std::optional<std::string> Jsonrpc;
  std::string Method;
  std::shared_ptr<const nlohmann::ordered_json> Params;
  std::shared_ptr<const nlohmann::ordered_json> Id;
  bool NeedResponse = false;
};

/// The client's reading of a reply.
struct JsonResponseContext {
  /// The id as a sign: a JSON string or number that is a whole 64-bit decimal integer.
  int64_t Sign = 0;
  /// The `result` member (JSON null when it is missing or null).
  std::shared_ptr<const nlohmann::ordered_json> Result;
  std::optional<JsonRpcError> Error;
};

namespace JsonRpcCodec {

/// The request text. `id` none writes "id":null (a notification); otherwise its decimal text.
/// Arguments are written by their type descriptions; a null Value is null. A value the JSON
/// writer cannot write throws its FormatException.
std::string WriteRequest(std::string_view method, std::span<const Value> parameters,
                         std::optional<int64_t> id);

/// What a text that is no request is: not JSON at all (ParseError), or JSON of another shape.
enum class JsonRpcReadFailure : uint8_t { ParseError, InvalidRequest };
JsonRpcReadFailure ReadFailureOf(std::string_view text);

/// Reads a request: none when the text is not JSON, is not an object, or has a `method` that is
/// not text. A missing `method` reads as "" (which no method has).
std::optional<JsonRpcContext> ReadRequest(std::string_view text);

/// The argument list for `method` from the request's `params` (array by position, object by
/// parameter name with the declared defaults, missing or null for no arguments), with the call
/// context first for a method that takes it. RpcException "调用参数计数不匹配" when the counts do
/// not fit; a value that does not convert throws its conversion failure.
std::vector<Value> BindParameters(const JsonRpcContext& request, const MethodInstance& method,
                                  const std::shared_ptr<ICallContext>& callContext);

/// The reply to a request that wants one, by the outcome's status: Success gives the result;
/// UnFound, UnEnable, InvocationException and Exception the matching error. None for other
/// statuses. A result that cannot be written as JSON gives the internal error.
std::optional<std::string> WriteReply(const InvokeResult& result, const JsonRpcContext& request);
/// An error reply with the given id (null when `id` is null).
std::string WriteError(int32_t code, std::string_view message, const nlohmann::ordered_json* id);

/// Reads a reply: none unless the text is a JSON object with a `result` or an `error` member
/// and an id that reads as a sign.
std::optional<JsonResponseContext> ReadResponse(std::string_view text);

/// A reply's `result` as `type`: null gives a null box; a primitive, enumeration or text target
/// takes a JSON text through its text form; anything else reads the value by its description.
Value ConvertResult(const nlohmann::ordered_json& result, const TypeInfo& type);

}  // namespace JsonRpcCodec

}  // namespace Corvane
