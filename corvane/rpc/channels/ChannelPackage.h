#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <corvane/buffers/packages/RouterPackage.h>

namespace Corvane {

/// What a channel message carries: a chunk of data, or one of the orders that end, pause or
/// resume the channel.
enum class ChannelDataType : uint8_t {
  DataOrder = 0,
  CompleteOrder = 1,
  CancelOrder = 2,
  DisposeOrder = 3,
  HoldOnOrder = 4,
  QueueRun = 5,
  QueuePause = 6,
};

/// One channel message (-101). Body after the router header and Message: RunNow (bool), DataType
/// (1 byte), ChannelId (int32), Data (bytes package: 0 for none, else 1, int32 count, the bytes).
/// RunNow marks an order that the receiving end applies on arrival; data travels without it.
/// A received package owns its data, so it may outlive the receive block.
class ChannelPackage final : public MsgRouterPackage {
 public:
  bool RunNow() const { return m_runNow; }
  void SetRunNow(bool runNow) { m_runNow = runNow; }
  /// Any byte of the wire; values past QueuePause name no type.
  ChannelDataType DataType() const { return m_dataType; }
  void SetDataType(ChannelDataType dataType) { m_dataType = dataType; }
  int32_t ChannelId() const { return m_channelId; }
  void SetChannelId(int32_t channelId) { m_channelId = channelId; }
  const std::optional<std::vector<uint8_t>>& Data() const { return m_data; }
  void SetData(std::optional<std::vector<uint8_t>> data) { m_data = std::move(data); }
  std::optional<std::vector<uint8_t>> TakeData() { return std::exchange(m_data, std::nullopt); }

  /// The bytes this package takes in a receive queue.
  int64_t Size() const { return m_data ? static_cast<int64_t>(m_data->size()) : 0; }

  void PackageBody(ByteBlock& block) const override {
    PackageHead(block);
    block.WriteBytesPackage(m_data);
  }
  void UnpackageBody(ByteBlock& block) override {
    MsgRouterPackage::UnpackageBody(block);
    m_runNow = block.ReadBoolean();
    m_dataType = static_cast<ChannelDataType>(block.ReadByte());
    m_channelId = block.ReadInt32();
    m_data = block.ReadBytesPackage();
  }
  /// Writes the whole package with `data` in place of Data, so that a chunk goes out without a
  /// copy of its own.
  void PackageWith(ByteBlock& block, std::span<const uint8_t> data) const {
    PackageRouter(block);
    PackageHead(block);
    block.WriteBytesPackage(data);
  }

 private:
  void PackageHead(ByteBlock& block) const {
    MsgRouterPackage::PackageBody(block);
    block.Write(m_runNow).Write(static_cast<uint8_t>(m_dataType)).Write(m_channelId);
  }

  bool m_runNow = false;
  ChannelDataType m_dataType = ChannelDataType::DataOrder;
  int32_t m_channelId = 0;
  std::optional<std::vector<uint8_t>> m_data;
};

}  // namespace Corvane
