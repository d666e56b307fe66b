#pragma once

#include <optional>
#include <string>

#include <corvane/buffers/packages/IPackage.h>
#include <corvane/core/waits/IWaitResult.h>

namespace Corvane {

/// The header of every routable record: whether to forward it, and from and to which client.
/// Wire form: Route (1 byte), SourceId (string), TargetId (string), then the body of the subclass.
class RouterPackage : public PackageBase {
 public:
  /// Set when a service is to pass the record on to the client TargetId instead of handling it.
  bool Route() const { return m_route; }
  void SetRoute(bool route) { m_route = route; }
  const std::optional<std::string>& SourceId() const { return m_sourceId; }
  void SetSourceId(std::optional<std::string> id) { m_sourceId = std::move(id); }
  const std::optional<std::string>& TargetId() const { return m_targetId; }
  void SetTargetId(std::optional<std::string> id) { m_targetId = std::move(id); }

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
  void PackageRouter(ByteBlock& block) const { block.Write(m_route).Write(m_sourceId).Write(m_targetId); }
  void UnpackageRouter(ByteBlock& block) {
    m_route = block.ReadBoolean();
    m_sourceId = block.ReadString();
    m_targetId = block.ReadString();
  }
  /// Turns a request into the reply addressed back to its sender.
  void SwitchId() { std::swap(m_sourceId, m_targetId); }

 private:
  bool m_route = false;
  std::optional<std::string> m_sourceId;
  std::optional<std::string> m_targetId;
};

/// A routable record with a text, such as the error of a reply. Body: Message (string).
class MsgRouterPackage : public RouterPackage {
 public:
  const std::optional<std::string>& Message() const { return m_message; }
  void SetMessage(std::optional<std::string> message) { m_message = std::move(message); }

  void PackageBody(ByteBlock& block) const override { block.Write(m_message); }
  void UnpackageBody(ByteBlock& block) override { m_message = block.ReadString(); }

 private:
  std::optional<std::string> m_message;
};

/// A routable reply or request matched by Sign, with an outcome Status (a CorvaneStatus byte in the
/// RPC engine). Body: Message (string), Sign (int64), Status (1 byte).
class WaitRouterPackage : public MsgRouterPackage, public IWaitResult {
 public:
  const std::optional<std::string>& Message() const override { return MsgRouterPackage::Message(); }
  void SetMessage(std::optional<std::string> message) override {
    MsgRouterPackage::SetMessage(std::move(message));
  }
  int64_t Sign() const override { return m_sign; }
  void SetSign(int64_t sign) override { m_sign = sign; }
  uint8_t Status() const override { return m_status; }
  void SetStatus(uint8_t status) override { m_status = status; }

  void PackageBody(ByteBlock& block) const override {
    MsgRouterPackage::PackageBody(block);
    block.Write(m_sign).Write(m_status);
  }
  void UnpackageBody(ByteBlock& block) override {
    MsgRouterPackage::UnpackageBody(block);
    m_sign = block.ReadInt64();
    m_status = static_cast<uint8_t>(block.ReadByte());
  }

 private:
  int64_t m_sign = 0;
  uint8_t m_status = 0;
};

/// An unrouted record matched by Sign. Wire form: Sign (int64), Status (1 byte), Message (string).
class WaitPackage : public PackageBase, public WaitResult {
 public:
  void Package(ByteBlock& block) const override { block.Write(Sign()).Write(Status()).Write(Message()); }
  void Unpackage(ByteBlock& block) override {
    SetSign(block.ReadInt64());
    SetStatus(static_cast<uint8_t>(block.ReadByte()));
    SetMessage(block.ReadString());
  }
};

}  // namespace Corvane
