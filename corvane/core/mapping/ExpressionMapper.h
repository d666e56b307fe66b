#pragma once

#include <type_traits>
#include <vector>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// The strict mapper: Trans<TIn, TOut> makes a new TOut whose every writable property and field
/// (properties first, each group in description order) takes the value of TIn's member of the same
/// name and type. The copy plan of a pair of types is checked and built once, on first use, and
/// kept for the process; building it is safe from many threads at once.
///
/// A TOut member with no readable TIn member of its name, or one of another type, fails the build
/// with ArgumentException, and nothing is kept for the pair, so the next call builds again.
class ExpressionMapper {
 public:
  template <class TIn, class TOut>
  static TOut Trans(const TIn& in) {
    static_assert(std::is_default_constructible_v<TOut>, "Trans makes a TOut from nothing");
    static const Plan plan = Build(TypeOf<TIn>(), TypeOf<TOut>());
    TOut out{};
    plan.Copy(&in, &out);
    return out;
  }

 private:
  struct Step {
    const MemberInfo* from;
    const MemberInfo* to;
  };
  struct Plan {
    std::vector<Step> steps;
    void Copy(const void* in, void* out) const;
  };

  static Plan Build(const TypeInfo& in, const TypeInfo& out);
};

}  // namespace Corvane
