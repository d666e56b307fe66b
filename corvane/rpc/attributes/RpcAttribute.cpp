#include <corvane/rpc/attributes/RpcAttribute.h>

#include <algorithm>
#include <cctype>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/attributes/RpcAttributeType.h>
#include <corvane/rpc/registry/MethodInstance.h>

namespace Corvane {

namespace {

// Invoke keys and dialect keys are ASCII identifiers, so the lower-casing is ASCII too.
std::string ToLowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string RpcAttribute::GetInvokenKey(const MethodInstance& methodInstance) const {
  if (MethodInvoke) return GetMethodName(methodInstance, false);
  if (!InvokeKey.empty()) return InvokeKey;
  return ToLowerAscii(methodInstance.ServerType().FullName() + "." + methodInstance.Name());
}

std::string RpcAttribute::GetMethodName(const MethodInstance& methodInstance, bool isAsync) const {
  std::string name = MethodName.empty() ? methodInstance.Name() : Format(MethodName, {methodInstance.Name()});
  if (isAsync) name += "Async";
  return name;
}

void CorvaneRpcAttribute::Describe(TypeBuilder<CorvaneRpcAttribute>& type) {
  type.Name("CorvaneRpcAttribute");
}

std::string RpcAttributeType::KeyOf(std::string_view className) {
  constexpr std::string_view kSuffix = "Attribute";
  std::string key;
  for (size_t at = 0; at < className.size();) {
    if (className.substr(at, kSuffix.size()) == kSuffix) {
      at += kSuffix.size();
    } else {
      key += className[at++];
    }
  }
  return ToLowerAscii(std::move(key));
}

}  // namespace Corvane
