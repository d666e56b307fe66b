#include <corvane/core/results/Result.h>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>

namespace Corvane {

void Describe(TypeBuilder<ResultCode>& type) {
  type.Name("ResultCode").Namespace("Corvane");
  type.Enumerator("Default", ResultCode::Default)
      .Enumerator("Error", ResultCode::Error)
      .Enumerator("Exception", ResultCode::Exception)
      .Enumerator("Success", ResultCode::Success)
      .Enumerator("Fail", ResultCode::Fail)
      .Enumerator("Overtime", ResultCode::Overtime)
      .Enumerator("Canceled", ResultCode::Canceled);
}

namespace {

// Presets live for the process, so that results may be returned during exit.
const Result& Preset(ResultCode code, CorvaneStatus status) {
  return *new Result(code, StringResStore::GetDescription(status));
}

}  // namespace

Result::Result(Corvane::ResultCode code) : m_code(code), m_message(StringResStore::GetDescription(code)) {}

Result::Result(const std::exception& error) : m_code(ResultCode::Exception), m_message(error.what()) {}

const Result& Result::Success() {
  static const Result& preset = *new Result(ResultCode::Success);
  return preset;
}

const Result& Result::Default() {
  static const Result& preset = *new Result(ResultCode::Default);
  return preset;
}

const Result& Result::UnknownFail() {
  static const Result& preset = Preset(ResultCode::Fail, CorvaneStatus::UnknownError);
  return preset;
}

const Result& Result::Overtime() {
  static const Result& preset = Preset(ResultCode::Overtime, CorvaneStatus::Overtime);
  return preset;
}

const Result& Result::Canceled() {
  static const Result& preset = Preset(ResultCode::Canceled, CorvaneStatus::Canceled);
  return preset;
}

std::string Result::ToString() const {
  return ResultText(*this);
}

std::string ResultText(const IResult& result) {
  return Format("类型：{0}，信息：{1}",
                {StringResStore::GetDescription(result.ResultCode()), result.Message()});
}

bool IsSuccess(const IResult& result) {
  return result.ResultCode() == ResultCode::Success;
}

bool NotSuccess(const IResult& result) {
  return !IsSuccess(result);
}

Result ToResult(const IResult& result) {
  return Result(result);
}

}  // namespace Corvane
