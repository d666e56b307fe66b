#pragma once

#include <exception>
#include <optional>
#include <string>

#include <corvane/core/results/ResultCode.h>

namespace Corvane {

/// An outcome reported instead of thrown: a code and a message (null only where nothing set one).
class IResult {
 public:
  virtual ~IResult() = default;
  virtual Corvane::ResultCode ResultCode() const = 0;
  virtual const std::optional<std::string>& Message() const = 0;

 protected:
  IResult() = default;
  IResult(const IResult&) = default;
  IResult& operator=(const IResult&) = default;
};

/// The value form of an outcome, returned by file transfers, stream sends and connect attempts.
class Result final : public IResult {
 public:
  /// Code Default, message null.
  Result() = default;
  Result(Corvane::ResultCode code, std::optional<std::string> message)
      : m_code(code), m_message(std::move(message)) {}
  /// The message is the code's name, "Success" for Success.
  explicit Result(Corvane::ResultCode code);
  /// Code Exception, message what() of the exception.
  explicit Result(const std::exception& error);
  /// Copies code and message of any outcome.
  explicit Result(const IResult& other) : m_code(other.ResultCode()), m_message(other.Message()) {}

  static const Result& Success();
  static const Result& Default();
  /// Fail, with the text of CorvaneStatus::UnknownError.
  static const Result& UnknownFail();
  /// Overtime, with the text of CorvaneStatus::Overtime.
  static const Result& Overtime();
  /// Canceled, with the text of CorvaneStatus::Canceled.
  static const Result& Canceled();

  static Result FromSuccess(std::string message) {
    return {Corvane::ResultCode::Success, std::move(message)};
  }
  static Result FromError(std::string message) { return {Corvane::ResultCode::Error, std::move(message)}; }
  static Result FromException(std::string message) {
    return {Corvane::ResultCode::Exception, std::move(message)};
  }
  static Result FromFail(std::string message) { return {Corvane::ResultCode::Fail, std::move(message)}; }
  static Result FromOvertime(std::string message) {
    return {Corvane::ResultCode::Overtime, std::move(message)};
  }
  static Result FromCanceled(std::string message) {
    return {Corvane::ResultCode::Canceled, std::move(message)};
  }

  Corvane::ResultCode ResultCode() const override { return m_code; }
  const std::optional<std::string>& Message() const override { return m_message; }

  /// "类型：Success，信息：…"
  std::string ToString() const;

 private:
  Corvane::ResultCode m_code = Corvane::ResultCode::Default;
  std::optional<std::string> m_message;
};

/// "类型：{code name}，信息：{message}", a null message as empty text.
std::string ResultText(const IResult& result);

bool IsSuccess(const IResult& result);
bool NotSuccess(const IResult& result);
Result ToResult(const IResult& result);

}  // namespace Corvane
