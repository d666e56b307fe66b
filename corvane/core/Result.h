#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Corvane {

/// How an operation that reports instead of throwing ended.
enum class ResultCode : int32_t {
  Default = 0,
  Error = 1,
  Exception = 2,
  Success = 3,
  Fail = 4,
  Overtime = 5,
  Canceled = 6,
};

/// The outcome of an operation that reports instead of throwing: a code and a message.
class Result {
 public:
  Result(ResultCode code, std::optional<std::string> message) : m_code(code), m_message(std::move(message)) {}

  ResultCode Code() const noexcept { return m_code; }
  const std::optional<std::string>& Message() const noexcept { return m_message; }
  bool IsSuccess() const noexcept { return m_code == ResultCode::Success; }

 private:
  ResultCode m_code;
  std::optional<std::string> m_message;
};

}  // namespace Corvane
