#pragma once
// Names of types in messages. A type's name comes from its description; a type without one is
// named by the compiler's spelling, which is never used as a declared name.

#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

namespace detail {

/// The compiler's spelling of a type ("Demo::Calculator"), for messages about types that have no
/// description.
std::string CompilerTypeName(std::type_index type);

/// A type that TypeOf<T>() can describe.
template <class T>
concept HasDescription =
    BuiltinDescription<T>::kBuiltin || HasStaticDescribe<T> || HasAdlDescribe<T> || std::is_enum_v<T>;

}  // namespace detail

/// The class name of a type known only at run time, without namespaces or enclosing classes:
/// "SinglePlugin" for Tests::SinglePlugin and for a class in an anonymous namespace.
std::string UnqualifiedTypeName(std::type_index type);

/// How messages name T: its described name ("Calculator") when it has a description, else its
/// unqualified class name.
template <class T>
std::string TypeDisplayName() {
  if constexpr (detail::HasDescription<T>) {
    return TypeOf<T>().Name();
  } else {
    return UnqualifiedTypeName(typeid(T));
  }
}

}  // namespace Corvane
