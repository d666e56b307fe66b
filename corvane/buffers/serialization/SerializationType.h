#pragma once

#include <cstdint>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// Names a serializer; travels as one byte in RPC call options and packages.
enum class SerializationType : uint8_t { FastBinary = 0, Json = 1, Xml = 2, SystemBinary = 3 };

inline void Describe(TypeBuilder<SerializationType>& type) {
  type.Name("SerializationType").Namespace("Corvane.Core");
  type.Enumerator("FastBinary", SerializationType::FastBinary)
      .Enumerator("Json", SerializationType::Json)
      .Enumerator("Xml", SerializationType::Xml)
      .Enumerator("SystemBinary", SerializationType::SystemBinary);
}

}  // namespace Corvane
