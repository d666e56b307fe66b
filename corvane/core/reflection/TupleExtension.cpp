#include <corvane/core/reflection/TupleExtension.h>

namespace Corvane {

namespace {

const std::vector<std::string>* NamesIn(const AttributeList& attributes) {
  const auto* names = attributes.Get<TupleElementNamesAttribute>();
  return names ? &names->TransformNames : nullptr;
}

}  // namespace

const std::vector<std::string>* GetTupleElementNames(const ParameterInfo& parameter) {
  return NamesIn(parameter.Attributes);
}

const std::vector<std::string>* GetTupleElementNames(const MemberInfo& memberInfo) {
  return NamesIn(memberInfo.Attributes());
}

const std::vector<std::string>* GetTupleElementNames(const MethodInfo& methodInfo) {
  return NamesIn(methodInfo.Attributes());
}

}  // namespace Corvane
