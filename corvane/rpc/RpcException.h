#pragma once
// The failures of the RPC library. Each has the three usual constructors: none (a fixed text),
// a message, and a message with the failure that caused it.

#include <exception>
#include <string>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace detail {
/// A CorvaneException whose default constructor uses `kDefaultText`.
template <const char* kDefaultText>
class RpcFailure : public CorvaneException {
 public:
  RpcFailure() : CorvaneException(kDefaultText) {}
  explicit RpcFailure(const std::string& message) : CorvaneException(message) {}
  RpcFailure(const std::string& message, std::exception_ptr inner)
      : CorvaneException(message, std::move(inner)) {}
};

inline constexpr char kRpcFailureText[] = "RPC调用失败。";
inline constexpr char kRpcInvokeFailureText[] = "RPC方法执行失败。";
inline constexpr char kRpcKeyFailureText[] = "RPC调用键无效。";
inline constexpr char kRpcNoRegisterText[] = "RPC服务未注册。";
inline constexpr char kRpcSerializationFailureText[] = "RPC参数序列化失败。";
inline constexpr char kProtocolFailureText[] = "协议错误。";
inline constexpr char kTokenRefusedText[] = "Token验证失败。";
}  // namespace detail

/// A call that failed: a reply with a failure status, a serialization type nobody knows, or a
/// registry that cannot serve the call.
class RpcException : public detail::RpcFailure<detail::kRpcFailureText> {
 public:
  using RpcFailure::RpcFailure;
};

/// For generated proxies; the engine reports a failing method as an RpcException.
class RpcInvokeException : public detail::RpcFailure<detail::kRpcInvokeFailureText> {
 public:
  using RpcFailure::RpcFailure;
};

/// Offered to users: an unusable invoke key.
class RpcKeyException : public detail::RpcFailure<detail::kRpcKeyFailureText> {
 public:
  using RpcFailure::RpcFailure;
};

/// Offered to users: a server that is not registered.
class RpcNoRegisterException : public detail::RpcFailure<detail::kRpcNoRegisterText> {
 public:
  using RpcFailure::RpcFailure;
};

/// Offered to users: a value that cannot be serialized.
class RpcSerializationException : public detail::RpcFailure<detail::kRpcSerializationFailureText> {
 public:
  using RpcFailure::RpcFailure;
};

/// A message that breaks the protocol: shorter than its protocol number, or a record that does
/// not fit its payload. The receive path logs it and drops the message.
class ProtocolException : public detail::RpcFailure<detail::kProtocolFailureText> {
 public:
  using RpcFailure::RpcFailure;
};

/// The service refused the handshake; the message is the refusal text it sent.
class TokenVerifyException : public detail::RpcFailure<detail::kTokenRefusedText> {
 public:
  using RpcFailure::RpcFailure;
};

}  // namespace Corvane
