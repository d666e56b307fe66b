#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <corvane/core/TypeInfo.h>
#include <corvane/webrpc/proxy/CellCodes.h>

namespace Corvane {

/// Names types in generated proxy text and writes the data classes (classes, structures,
/// enumerations) of the types that one server's methods use, through their members. One per
/// server and attribute kind; the generator hands it to every step of that run. Not for use by
/// two threads at once.
class ClassCodeGenerator {
 public:
  /// Types of these modules (ProxyModuleAttribute names) get data classes without being
  /// registered with CodeGenerator::AddProxyType.
  explicit ClassCodeGenerator(std::set<std::string> modules) : m_modules(std::move(modules)) {}

  bool AllowGen(const std::string& module) const { return m_modules.count(module) != 0; }
  /// The module of a type: its ProxyModuleAttribute, else "".
  static std::string ModuleOf(const TypeInfo& type);

  /// The name to write for `type`: a primitive or text by its full name, lists and maps as
  /// System.Collections.Generic.List<...> and Dictionary<...>, an optional or pointer by what it
  /// holds, a task by its result (primitives and text by their short name), a value tuple as
  /// "(System.Int32,System.String)", a type with a data class by the class's name, anything else
  /// by its full name; void has none.
  ///
  /// `elementNames` are the tuple element names of the declaration (TupleElementNamesAttribute):
  /// each tuple, the outer one first, takes as many from the front as it has elements and writes
  /// "(System.Int32 low,System.Int32 high)"; an empty name leaves its element unnamed.
  std::string GetTypeFullName(const TypeInfo& type,
                              const std::vector<std::string>* elementNames = nullptr) const;
  /// The name of a parameter's, member's or method result's type with the tuple element names
  /// the declaration carries.
  std::string GetTypeFullName(const ParameterInfo& parameter) const;
  std::string GetTypeFullName(const MemberInfo& member) const;
  std::string GetReturnTypeName(const MethodInfo& method) const;

  /// Writes the data class of `type` and of every type it reaches (element types, type arguments,
  /// base classes and member types), each once.
  void AddTypeString(const TypeInfo& type);
  /// Replaces, in every data class, each whole qualified reference to the full name of a type
  /// that has a data class by that class's name, in one pass.
  void CheckDeep();
  /// The data classes, in the order they were written, without ignored types and modules.
  std::vector<ClassCellCode> GetClassCellCodes() const;

  /// The data-class name of `type`, when it gets one.
  std::optional<std::string> ProxyName(const TypeInfo& type) const;

 private:
  /// The tuple element names still to be taken by the tuples of one declaration's type.
  struct TupleNames {
    const std::vector<std::string>* List = nullptr;
    size_t Next = 0;
  };

  std::string NameOf(const TypeInfo& type, TupleNames& names) const;
  std::string TupleName(const TypeInfo& type, TupleNames& names) const;
  void Visit(const TypeInfo& type);
  std::optional<std::string> ClassName(const TypeInfo& type) const;
  static bool GetsClass(const TypeInfo& type);
  void WriteEnum(const TypeInfo& type);
  void WriteRecord(const TypeInfo& type);
  std::string MemberTypeText(const MemberInfo& member) const;
  void Record(const TypeInfo& type, const std::string& name, std::string code);

  std::set<std::string> m_modules;
  std::unordered_set<const TypeInfo*> m_visited;
  std::unordered_map<const TypeInfo*, size_t> m_index;
  std::vector<std::pair<const TypeInfo*, ClassCellCode>> m_classes;
};

}  // namespace Corvane
