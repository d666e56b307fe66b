#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Corvane {

/// One data class of generated proxy text.
struct ClassCellCode {
  std::string Name;
  std::string Code;
};

/// The texts of one RPC method in the three blocks of a server's proxy.
struct MethodCellCode {
  std::string Name;
  std::string CodeTemple;
  std::string InterfaceTemple;
  std::string ExtensionsTemple;
};

/// What the generator made of one server for one attribute kind. The maps keep insertion order.
struct ServerCellCode {
  bool IncludeInterface = false;
  bool IncludeInstance = false;
  bool IncludeExtension = false;
  std::string Name;
  std::vector<std::pair<std::string, MethodCellCode>> Methods;
  std::vector<std::pair<std::string, ClassCellCode>> ClassCellCodes;
};

}  // namespace Corvane
