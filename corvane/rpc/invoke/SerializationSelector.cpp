#include <corvane/rpc/invoke/SerializationSelector.h>

#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>

namespace Corvane {

ParameterBytesList SerializationSelector::SerializeParameters(Corvane::SerializationType serializationType,
                                                              std::span<const Value> parameters) const {
  if (parameters.size() > CorvaneRpcPackage::kMaxParameters) {
    throw ArgumentOutOfRangeException("参数数量不能超过255个。", "parameters");
  }
  ParameterBytesList bytes;
  bytes.reserve(parameters.size());
  for (const Value& parameter : parameters) bytes.push_back(SerializeParameter(serializationType, parameter));
  return bytes;
}

std::vector<Value> SerializationSelector::DeserializeParameters(
    Corvane::SerializationType serializationType, const ParameterBytesList& parametersBytes,
    std::span<const TypeInfo* const> types) const {
  if (parametersBytes.size() < types.size()) {
    throw RpcException(
        Format("参数数量不足：需要{0}个，收到{1}个。", {types.size(), parametersBytes.size()}));
  }
  std::vector<Value> values;
  values.reserve(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    values.push_back(DeserializeParameter(serializationType, parametersBytes[i], *types[i]));
  }
  return values;
}

}  // namespace Corvane
