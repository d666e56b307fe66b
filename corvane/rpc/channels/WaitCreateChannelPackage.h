#pragma once

#include <cstdint>

#include <corvane/buffers/packages/RouterPackage.h>

namespace Corvane {

/// The request to open a channel (-100) and its reply (-1100). Body after the wait fields: Random
/// (bool: the receiver may pick another ID when this one is taken), ChannelID (int32).
class WaitCreateChannelPackage final : public WaitRouterPackage {
 public:
  bool Random() const { return m_random; }
  void SetRandom(bool random) { m_random = random; }
  int32_t ChannelID() const { return m_channelId; }
  void SetChannelID(int32_t channelId) { m_channelId = channelId; }

  void PackageBody(ByteBlock& block) const override {
    WaitRouterPackage::PackageBody(block);
    block.Write(m_random).Write(m_channelId);
  }
  void UnpackageBody(ByteBlock& block) override {
    WaitRouterPackage::UnpackageBody(block);
    m_random = block.ReadBoolean();
    m_channelId = block.ReadInt32();
  }

 private:
  bool m_random = false;
  int32_t m_channelId = 0;
};

}  // namespace Corvane
