#pragma once
// The text of one RPC method in the three blocks of a generated proxy. Internal to the proxy
// generator.

#include <string>

#include <corvane/rpc/attributes/RpcAttribute.h>
#include <corvane/rpc/registry/MethodInstance.h>
#include <corvane/webrpc/proxy/CellCodes.h>
#include <corvane/webrpc/proxy/ClassCodeGenerator.h>

namespace Corvane {

/// Writes a method's interface, class and extension texts as its attribute of the current kind
/// selects, naming types through the run's `namer`.
class ProxyMethodWriter {
 public:
  ProxyMethodWriter(const MethodInstance& method, const RpcAttribute& attribute,
                    const ClassCodeGenerator& namer);

  MethodCellCode Write() const;

 private:
  struct Parameter {
    std::string Name;
    std::string TypeName;
    ParameterMode Mode;
    std::string Text;
  };

  std::string InterfaceCode() const;
  std::string InstanceCode() const;
  std::string ExtensionCode() const;

  std::string Summary() const;
  std::string ExceptionLines() const;
  std::string ParameterList() const;
  std::string Result(bool isAsync) const;
  std::string ArgumentArrayLine() const;
  std::string TypeArrayLine() const;
  std::string CallTail() const;
  std::string SyncBody(const std::string& client) const;
  std::string AsyncBody(const std::string& client) const;
  std::string CanInvokeCheck(const std::string& client) const;
  std::string DefaultSuffix(const ParameterInfo& parameter) const;
  std::string Literal(const TypeInfo& type, const void* data) const;

  const MethodInstance& m_method;
  const RpcAttribute& m_attribute;
  const ClassCodeGenerator& m_namer;
  std::vector<Parameter> m_parameters;
  bool m_hasRef = false;
  bool m_hasOut = false;
  std::string m_key;
  std::string m_returnName;
};

}  // namespace Corvane
