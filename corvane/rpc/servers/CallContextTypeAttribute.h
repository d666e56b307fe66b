#pragma once

#include <memory>
#include <type_traits>

#include <corvane/core/Attribute.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>
#include <corvane/rpc/servers/ICallContext.h>

namespace Corvane {

/// On the description of ICallContext and of every described type derived from it: marks the
/// types a method may take, as a std::shared_ptr, for its first parameter under
/// MethodFlags::IncludeCallContext, and boxes a context as that pointer. A context type of the
/// user's describes itself with
///   type.Name("MyContext").With(CallContextTypeAttribute::For<MyContext>());
struct CallContextTypeAttribute : Attribute {
  /// The context as a std::shared_ptr of the described type. InvalidCastException when the
  /// context is not of that type.
  using BoxFn = Value (*)(const std::shared_ptr<ICallContext>& context);

  template <class C>
  requires std::is_base_of_v<ICallContext, C>
  static CallContextTypeAttribute For() {
    CallContextTypeAttribute attribute;
    attribute.Box = [](const std::shared_ptr<ICallContext>& context) -> Value {
      std::shared_ptr<C> typed = std::dynamic_pointer_cast<C>(context);
      if (context && !typed) {
        throw InvalidCastException("调用上下文不是方法需要的" + TypeOf<C>().FullName() + "类型。");
      }
      return Value(std::move(typed));
    };
    return attribute;
  }

  BoxFn Box = nullptr;
};

}  // namespace Corvane
