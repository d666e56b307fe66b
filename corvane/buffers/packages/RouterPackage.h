#pragma once

#include <optional>
#include <string>

#include <corvane/buffers/packages/IPackage.h>

namespace Corvane {

/// The header of every routable record: whether to forward it, and from and to which client.
/// Wire form: Route (1 byte), SourceId (string), TargetId (string), then the body.
class RouterPackage : public PackageBase {
 public:
  /// Set when a service is to pass the record on to the client TargetId instead of handling it.
  bool Route = false;
  std::optional<std::string> SourceId;
  std::optional<std::string> TargetId;

  void Package(ByteBlock& block) const final {
    PackageRouter(block);
    PackageBody(block);
  }
  void Unpackage(ByteBlock& block) final {
    UnpackageRouter(block);
    UnpackageBody(block);
  }
  virtual void PackageBody(ByteBlock& /*block*/) const {}
  virtual void UnpackageBody(ByteBlock& /*block*/) {}
  void PackageRouter(ByteBlock& block) const { block.Write(Route).Write(SourceId).Write(TargetId); }
  void UnpackageRouter(ByteBlock& block) {
    Route = block.ReadBoolean();
    SourceId = block.ReadString();
    TargetId = block.ReadString();
  }
  /// Turns a request into the reply addressed back to its sender.
  void SwitchId() { std::swap(SourceId, TargetId); }
};

/// A routable record with a text, such as the error of a reply. Body: Message (string).
class MsgRouterPackage : public RouterPackage {
 public:
  std::optional<std::string> Message;

  void PackageBody(ByteBlock& block) const override { block.Write(Message); }
  void UnpackageBody(ByteBlock& block) override { Message = block.ReadString(); }
};

}  // namespace Corvane
