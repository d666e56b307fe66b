#include <corvane/core/mapping/ExpressionMapper.h>

#include <string>

#include <corvane/core/mapping/MemberCopy.h>

namespace Corvane {

namespace {

const MemberInfo* SourceOf(const TypeInfo& in, const std::string& name) {
  const MemberInfo* found = in.FindProperty(name);
  return found != nullptr ? found : in.FindField(name);
}

}  // namespace

ExpressionMapper::Plan ExpressionMapper::Build(const TypeInfo& in, const TypeInfo& out) {
  Plan plan;
  auto add = [&](const MemberInfo& target) {
    if (!target.CanWrite()) return;
    const MemberInfo* source = SourceOf(in, target.Name());
    if (source == nullptr || !source->CanRead()) {
      throw ArgumentException("类型“" + in.FullName() + "”没有可读的成员“" + target.Name() + "”。",
                              target.Name());
    }
    if (&source->Type() != &target.Type()) {
      throw ArgumentException("成员“" + target.Name() + "”的类型“" + source->Type().FullName() +
                                  "”不能赋给类型“" + target.Type().FullName() + "”。",
                              target.Name());
    }
    plan.steps.push_back({source, &target});
  };
  for (const MemberInfo& property : out.Properties()) add(property);
  for (const MemberInfo& field : out.Fields()) add(field);
  return plan;
}

void ExpressionMapper::Plan::Copy(const void* in, void* out) const {
  for (const Step& step : steps) detail::CopyMember(*step.from, in, *step.to, out);
}

}  // namespace Corvane
