#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/buffers/packages/RouterPackage.h>

namespace Corvane {

/// The begin request of a pull (-501) and its reply (-1501), and the reply to a push (-1502).
/// Body after the wait fields: ChannelID (int32), Path, Position (int64), EventHashCode (int32).
class WaitTransferPackage final : public WaitRouterPackage {
 public:
  int32_t ChannelID() const { return m_channelId; }
  void SetChannelID(int32_t id) { m_channelId = id; }
  const std::optional<std::string>& Path() const { return m_path; }
  void SetPath(std::optional<std::string> path) { m_path = std::move(path); }
  int64_t Position() const { return m_position; }
  void SetPosition(int64_t position) { m_position = position; }
  int32_t EventHashCode() const { return m_eventHashCode; }
  void SetEventHashCode(int32_t code) { m_eventHashCode = code; }

  void PackageBody(ByteBlock& block) const override {
    WaitRouterPackage::PackageBody(block);
    block.Write(m_channelId).Write(m_path).Write(m_position).Write(m_eventHashCode);
  }
  void UnpackageBody(ByteBlock& block) override {
    WaitRouterPackage::UnpackageBody(block);
    m_channelId = block.ReadInt32();
    m_path = block.ReadString();
    m_position = block.ReadInt64();
    m_eventHashCode = block.ReadInt32();
  }

 private:
  int32_t m_channelId = 0;
  std::optional<std::string> m_path;
  int64_t m_position = 0;
  int32_t m_eventHashCode = 0;
};

}  // namespace Corvane
