#include <corvane/rpc/invoke/DefaultSerializationSelector.h>

#include <corvane/buffers/serialization/SerializeConvert.h>
#include <corvane/core/reflection/TypeExtension.h>
#include <corvane/rpc/RpcException.h>

namespace Corvane {

namespace {

bool IsKnown(Corvane::SerializationType type) {
  switch (type) {
    case Corvane::SerializationType::FastBinary:
    case Corvane::SerializationType::Json:
    case Corvane::SerializationType::Xml:
    case Corvane::SerializationType::SystemBinary:
      return true;
  }
  return false;
}

}  // namespace

ParameterBytes DefaultSerializationSelector::SerializeParameter(Corvane::SerializationType serializationType,
                                                                const Value& parameter) const {
  if (parameter.IsNull() || IsNullObject(*parameter.Type(), parameter.Data())) return std::nullopt;
  if (!IsKnown(serializationType)) throw RpcException("未指定的序列化方式");
  return detail::SerializeObject(*parameter.Type(), parameter.Data(), serializationType);
}

Value DefaultSerializationSelector::DeserializeParameter(Corvane::SerializationType serializationType,
                                                         const ParameterBytes& parameterBytes,
                                                         const TypeInfo& parameterType) const {
  if (!parameterBytes) return GetDefault(parameterType);
  if (!IsKnown(serializationType)) throw RpcException("未指定的反序列化方式");
  Value value = parameterType.CreateValue();
  detail::DeserializeObject(*parameterBytes, parameterType, value.Data(), serializationType);
  return value;
}

}  // namespace Corvane
