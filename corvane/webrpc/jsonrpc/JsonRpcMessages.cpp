#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

#include <charconv>
#include <exception>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/JsonFormatter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/registry/MethodFlags.h>
#include <corvane/rpc/registry/MethodInstance.h>

namespace Corvane::JsonRpcCodec {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kVersion = "2.0";

std::string Dump(const Json& json) {
  // Texts from a peer may hold invalid UTF-8, which must not turn a reply into a failure.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json ToTree(const Value& value) {
  if (value.IsNull()) return nullptr;
  return JsonFormatter::ToTree(*value.Type(), value.Data());
}

Json IdOf(const Json* id) {
  return id ? *id : Json(nullptr);
}

std::optional<int64_t> SignOf(const Json& id) {
  if (id.is_number_integer()) {
    if (id.is_number_unsigned() &&
        id.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return std::nullopt;
    return id.get<int64_t>();
  }
  if (!id.is_string()) return std::nullopt;
  const auto& text = id.get_ref<const std::string&>();
  int64_t sign = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), sign);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return sign;
}

/// The text as a JSON object; none for anything else.
std::optional<Json> ParseObject(std::string_view text) {
  try {
    Json json = JsonFormatter::Parse(text);
    if (json.is_object()) return json;
  } catch (const std::exception&) {
    // Not JSON: not a record of ours.
  }
  return std::nullopt;
}

Value Convert(const Json& value, const TypeInfo& type) {
  return ConvertResult(value, type);
}

[[noreturn]] void CountMismatch() {
  throw RpcException(JsonRpcErrors::kCountMismatchText);
}

}  // namespace

std::string WriteRequest(std::string_view method, std::span<const Value> parameters,
                         std::optional<int64_t> id) {
  Json params = Json::array();
  for (const auto& parameter : parameters) params.push_back(ToTree(parameter));
  Json request = Json::object();
  request["jsonrpc"] = kVersion;
  request["method"] = std::string(method);
  request["params"] = std::move(params);
  request["id"] = id ? Json(std::to_string(*id)) : Json(nullptr);
  return Dump(request);
}

JsonRpcReadFailure ReadFailureOf(std::string_view text) {
  try {
    (void)JsonFormatter::Parse(text);
    return JsonRpcReadFailure::InvalidRequest;
  } catch (const std::exception&) {
    return JsonRpcReadFailure::ParseError;
  }
}

std::optional<JsonRpcContext> ReadRequest(std::string_view text) {
  std::optional<Json> parsed = ParseObject(text);
  if (!parsed) return std::nullopt;
  Json& json = *parsed;
  JsonRpcContext request;
  if (auto it = json.find("jsonrpc"); it != json.end() && it->is_string())
    request.Jsonrpc = it->get<std::string>();
  if (auto it = json.find("method"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    request.Method = it->get<std::string>();
  }
  if (auto it = json.find("params"); it != json.end())
    request.Params = std::make_shared<const Json>(std::move(*it));
  if (auto it = json.find("id"); it != json.end()) request.Id = std::make_shared<const Json>(std::move(*it));
  return request;
}

std::vector<Value> BindParameters(const JsonRpcContext& request, const MethodInstance& method,
                                  const std::shared_ptr<ICallContext>& callContext) {
  const auto& parameters = method.Parameters();
  const size_t count = parameters.size();
  const bool withContext = HasFlag(method.MethodFlags(), MethodFlags::IncludeCallContext);
  const size_t first = withContext ? 1 : 0;
  std::vector<Value> arguments;
  arguments.reserve(count);
  if (withContext) {
    if (count == 0) CountMismatch();
    arguments.push_back(method.CallContextArgument(callContext));
  }
  const Json* params = request.Params.get();
  if (params == nullptr || params->is_null()) {
    if (count != first) CountMismatch();
    return arguments;
  }
  if (params->is_array()) {
    if (params->size() + first != count) CountMismatch();
    for (size_t i = first; i < count; ++i)
      arguments.push_back(Convert((*params)[i - first], parameters[i].Type()));
    return arguments;
  }
  if (params->is_object()) {
    for (size_t i = first; i < count; ++i) {
      const auto& parameter = parameters[i];
      if (auto it = params->find(parameter.Name); it != params->end()) {
        arguments.push_back(Convert(*it, parameter.Type()));
      } else if (parameter.DefaultValue) {
        arguments.push_back(*parameter.DefaultValue);
      } else {
        CountMismatch();
      }
    }
    return arguments;
  }
  throw FormatException("JSON-RPC的params必须是数组或对象。");
}

std::string WriteError(int32_t code, std::string_view message, const Json* id) {
  Json error = Json::object();
  error["code"] = code;
  error["message"] = std::string(message);
  Json reply = Json::object();
  reply["jsonrpc"] = kVersion;
  reply["error"] = std::move(error);
  reply["id"] = IdOf(id);
  return Dump(reply);
}

std::optional<std::string> WriteReply(const InvokeResult& result, const JsonRpcContext& request) {
  const Json* id = request.Id.get();
  switch (result.Status) {
    case InvokeStatus::UnFound:
      return WriteError(JsonRpcErrors::kMethodNotFound, JsonRpcErrors::kNotFoundText, id);
    case InvokeStatus::UnEnable:
      return WriteError(JsonRpcErrors::kMethodNotFound, JsonRpcErrors::kDisabledText, id);
    case InvokeStatus::InvocationException:
      return WriteError(JsonRpcErrors::kInternalError, JsonRpcErrors::kInternalText, id);
    case InvokeStatus::Exception:
      return WriteError(JsonRpcErrors::kInvalidParams, result.Message.value_or(""), id);
    case InvokeStatus::Success:
      try {
        Json reply = Json::object();
        reply["jsonrpc"] = kVersion;
        reply["result"] = ToTree(result.Result);
        reply["id"] = IdOf(id);
        return Dump(reply);
      } catch (const std::exception&) {
        return WriteError(JsonRpcErrors::kInternalError, JsonRpcErrors::kInternalText, id);
      }
    default:
      return std::nullopt;
  }
}

std::optional<JsonResponseContext> ReadResponse(std::string_view text) {
  std::optional<Json> parsed = ParseObject(text);
  if (!parsed) return std::nullopt;
  Json& json = *parsed;
  auto result = json.find("result");
  auto error = json.find("error");
  auto id = json.find("id");
  if ((result == json.end() && error == json.end()) || id == json.end()) return std::nullopt;
  std::optional<int64_t> sign = SignOf(*id);
  if (!sign) return std::nullopt;
  JsonResponseContext response;
  response.Sign = *sign;
  response.Result = std::make_shared<const Json>(result != json.end() ? std::move(*result) : Json(nullptr));
  if (error != json.end() && !error->is_null()) {
    JsonRpcError read;
    if (error->is_object()) {
      if (auto code = error->find("code"); code != error->end() && code->is_number_integer()) {
        int64_t wide = code->get<int64_t>();
        if (wide >= std::numeric_limits<int32_t>::min() && wide <= std::numeric_limits<int32_t>::max())
          read.Code = static_cast<int32_t>(wide);
      }
      if (auto message = error->find("message"); message != error->end() && message->is_string())
        read.Message = message->get<std::string>();
    } else {
      read.Message = Dump(*error);
    }
    response.Error = std::move(read);
  }
  return response;
}

Value ConvertResult(const Json& result, const TypeInfo& type) {
  if (result.is_null()) return type.IsValueType() && type.CanCreate() ? type.CreateValue() : Value();
  const bool scalar = type.IsPrimitive() || type.IsEnum() || type.Kind() == TypeKind::String;
  if (type.Kind() == TypeKind::String && result.is_string()) return Value(result.get<std::string>());
  if (scalar && result.is_string()) return ParseToType(result.get_ref<const std::string&>(), type);
  if (type.Kind() == TypeKind::String && !result.is_string()) return Value(Dump(result));
  return JsonFormatter::FromTree(result, type);
}

}  // namespace Corvane::JsonRpcCodec
