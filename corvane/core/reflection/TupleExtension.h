#pragma once

#include <string>
#include <vector>

#include <corvane/core/Attribute.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// The element names of a tuple-typed parameter, field or property, outer tuple first (pre-order);
/// an empty name is an unnamed element. Attach it to the declaration:
/// `type.Method("Split", &T::Split).WithParameter(0, TupleElementNamesAttribute({"low", "high"}))`;
/// on the method itself (`.With(...)`) it names the elements of the method's result.
struct TupleElementNamesAttribute : Attribute {
  explicit TupleElementNamesAttribute(std::vector<std::string> transformNames)
      : TransformNames(std::move(transformNames)) {}
  std::vector<std::string> TransformNames;
};

/// The element names declared on the parameter or member, unchanged; null when it declares none.
const std::vector<std::string>* GetTupleElementNames(const ParameterInfo& parameter);
const std::vector<std::string>* GetTupleElementNames(const MemberInfo& memberInfo);
/// The element names of the method's result.
const std::vector<std::string>* GetTupleElementNames(const MethodInfo& methodInfo);

}  // namespace Corvane
