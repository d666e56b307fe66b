#pragma once

#include <corvane/rpc/invoke/SerializationSelector.h>

namespace Corvane {

/// The selector every connection uses unless configured otherwise: FastBinary, JSON (UTF-8
/// text), XML and the system binary form, through SerializeConvert. Nulls are settled before the
/// serialization type is looked at, so an unknown type fails (RpcException "未指定的序列化方式",
/// or "未指定的反序列化方式") only when a value is really converted. Stateless.
class DefaultSerializationSelector : public SerializationSelector {
 public:
  ParameterBytes SerializeParameter(Corvane::SerializationType serializationType,
                                    const Value& parameter) const override;
  Value DeserializeParameter(Corvane::SerializationType serializationType,
                             const ParameterBytes& parameterBytes,
                             const TypeInfo& parameterType) const override;
};

}  // namespace Corvane
