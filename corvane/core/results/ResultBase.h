#pragma once

#include <optional>
#include <string>

#include <corvane/core/results/Result.h>

namespace Corvane {

/// The class form of an outcome, for results that carry more (the RPC engine's small-file pull
/// result derives from it). Not guarded: one thread at a time. Inside a derived class the name
/// ResultCode is the inherited getter; name the type Corvane::ResultCode there.
class ResultBase : public IResult {
 public:
  /// Code Default, message null.
  ResultBase() = default;
  ResultBase(Corvane::ResultCode code, std::optional<std::string> message)
      : m_code(code), m_message(std::move(message)) {}
  /// The message is the code's name.
  explicit ResultBase(Corvane::ResultCode code) : ResultBase(Result(code)) {}
  explicit ResultBase(const Result& result) : m_code(result.ResultCode()), m_message(result.Message()) {}

  Corvane::ResultCode ResultCode() const override { return m_code; }
  const std::optional<std::string>& Message() const override { return m_message; }
  virtual std::string ToString() const { return ResultText(*this); }

 protected:
  void SetResultCode(Corvane::ResultCode code) { m_code = code; }
  void SetMessage(std::optional<std::string> message) { m_message = std::move(message); }

 private:
  Corvane::ResultCode m_code = Corvane::ResultCode::Default;
  std::optional<std::string> m_message;
};

}  // namespace Corvane
