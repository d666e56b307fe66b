#pragma once

#include <span>
#include <utility>
#include <vector>

#include <corvane/buffers/serialization/SerializationType.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>
#include <corvane/rpc/invoke/ParameterBytes.h>

namespace Corvane {

/// Turns call arguments and results into bytes and back, by the serialization type a call
/// names. One selector serves every call of a connection, from many threads at once: overrides
/// must be safe for concurrent use.
class SerializationSelector {
 public:
  virtual ~SerializationSelector() = default;

  /// The bytes of `parameter`; null for a null value (an empty box, optional or pointer).
  virtual ParameterBytes SerializeParameter(Corvane::SerializationType serializationType,
                                            const Value& parameter) const = 0;
  /// A value of `parameterType` read from `parameterBytes`. Null bytes give the type's default
  /// (zero, an empty optional; a null box for texts, lists and classes).
  virtual Value DeserializeParameter(Corvane::SerializationType serializationType,
                                     const ParameterBytes& parameterBytes,
                                     const TypeInfo& parameterType) const = 0;

  /// Every argument in order. More than 255 cannot be sent (the count is one byte): that fails
  /// with ArgumentOutOfRangeException before any argument is serialized.
  ParameterBytesList SerializeParameters(Corvane::SerializationType serializationType,
                                         std::span<const Value> parameters) const;
  /// One value per entry of `types`, from the entry of `parametersBytes` at the same index.
  /// Surplus bytes are ignored; fewer bytes than types fail with RpcException.
  std::vector<Value> DeserializeParameters(Corvane::SerializationType serializationType,
                                           const ParameterBytesList& parametersBytes,
                                           std::span<const TypeInfo* const> types) const;

  /// A typed value; null bytes, and a null box, give T{}.
  template <class T>
  T DeserializeAs(Corvane::SerializationType serializationType, const ParameterBytes& parameterBytes) const {
    Value value = DeserializeParameter(serializationType, parameterBytes, TypeOf<T>());
    if (value.IsNull()) return T{};
    return std::move(value.As<T>());
  }
};

}  // namespace Corvane
