#include <corvane/core/reflection/TypeName.h>

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>

namespace Corvane {

std::string detail::CompilerTypeName(std::type_index type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  return name;
}

std::string UnqualifiedTypeName(std::type_index type) {
  const std::string name = detail::CompilerTypeName(type);
  // The name starts after the last "::" outside template arguments and "(anonymous namespace)".
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && std::string_view(name).substr(i, 2) == "::") start = i + 2;
  }
  return name.substr(start);
}

}  // namespace Corvane
