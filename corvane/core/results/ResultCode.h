#pragma once

#include <cstdint>

namespace Corvane {

template <class T>
class TypeBuilder;

/// The outcome class of a Result. Its members carry no texts: the text of a code is its name.
enum class ResultCode : int32_t {
  Default = 0,
  Error = 1,
  Exception = 2,
  Success = 3,
  Fail = 4,
  Overtime = 5,
  Canceled = 6,
};

void Describe(TypeBuilder<ResultCode>& type);

}  // namespace Corvane
