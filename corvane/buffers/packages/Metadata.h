#pragma once

#include <optional>
#include <string>

#include <corvane/buffers/packages/IPackage.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/collections/NameValueCollection.h>

namespace Corvane {

/// Text key-value pairs carried in the handshake and in file requests. Keys compare without regard
/// to case and keep the order and spelling of their first insertion; a key holding several values
/// reads as them joined by ",". Wire form: int32 key count, then each key and its joined value as
/// strings. Inside FastBinary it travels without the count (see its converter).
class Metadata : public NameValueCollection, public IPackage {
 public:
  Metadata() : NameValueCollection(NameComparison::OrdinalIgnoreCase) {}

  /// Appends `value` under `name`; returns this map so that calls chain.
  Metadata& Add(std::string_view name, std::optional<std::string> value) {
    NameValueCollection::Add(name, std::move(value));
    return *this;
  }

  void Package(ByteBlock& block) const override;
  /// Adds the pairs read to what the map holds. A null key from a peer reads as the empty key.
  void Unpackage(ByteBlock& block) override;

  static void Describe(TypeBuilder<Metadata>& type);
};

}  // namespace Corvane
