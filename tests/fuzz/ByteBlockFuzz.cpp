// Runs typed reads and package records over the input, chosen by the input, in four kinds of
// block: a pooled block whose array holds stale bytes past Length, a view of the input, a pooled
// value block and a value block over the input. No read may use bytes outside the data, every
// record must read back as it was packed, and every failure must be a framework exception.

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/ValueByteBlock.h>
#include <corvane/buffers/packages/Metadata.h>
#include <corvane/buffers/packages/RouterPackage.h>

#include <cstdint>
#include <span>
#include <vector>

#include "BlockOps.h"

namespace {

using namespace Corvane;
using Fuzz::BlockOp;

constexpr int32_t kStaleBytes = 64;
constexpr uint8_t kStale = 0xA5;

void Expect(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsSeek(uint8_t opByte) {
  return static_cast<BlockOp>(opByte % static_cast<uint8_t>(BlockOp::Count)) == BlockOp::SeekBy;
}

// A record read from the input must pack and read back to the same bytes.
template <class Record, class Block>
void ReadRecord(Block& block) {
  if constexpr (std::is_same_v<Block, ByteBlock>) {
    Record first;
    first.Unpackage(block);
    std::vector<uint8_t> bytes = PackageAsBytes(first);
    ByteBlock packed{std::span<uint8_t>(bytes)};
    Record second;
    second.Unpackage(packed);
    Expect(packed.Position() == packed.Length() && PackageAsBytes(second) == bytes);
  }
}

template <class Block>
void RunOp(Block& block, uint8_t opByte, int64_t limit) {
  std::optional<bool> order = opByte >= Fuzz::kBigEndianOps;
  switch (static_cast<BlockOp>(opByte % static_cast<uint8_t>(BlockOp::Count))) {
    case BlockOp::String:
      block.ReadString();
      break;
    case BlockOp::BytesPackage:
      block.ReadBytesPackage();
      break;
    case BlockOp::BytesPackageInfo: {
      int64_t position = 0;
      int32_t length = 0;
      if (block.TryReadBytesPackageInfo(position, length)) {
        Expect(length >= 0 && position == block.Position() && position + length <= limit);
        block.SetPosition(position + length);
      }
      break;
    }
    case BlockOp::IsNull:
      block.ReadIsNull();
      break;
    case BlockOp::Byte:
      Expect(block.ReadByte() >= 0);
      break;
    case BlockOp::Boolean:
      block.ReadBoolean();
      break;
    case BlockOp::Int16:
      block.ReadInt16(order);
      break;
    case BlockOp::UInt16:
      block.ReadUInt16(order);
      break;
    case BlockOp::Char:
      block.ReadChar(order);
      break;
    case BlockOp::Int32:
      block.ReadInt32(order);
      break;
    case BlockOp::UInt32:
      block.ReadUInt32(order);
      break;
    case BlockOp::Float:
      block.ReadFloat(order);
      break;
    case BlockOp::Int64:
      block.ReadInt64(order);
      break;
    case BlockOp::UInt64:
      block.ReadUInt64(order);
      break;
    case BlockOp::Double:
      block.ReadDouble(order);
      break;
    case BlockOp::DateTime:
      block.ReadDateTime();
      break;
    case BlockOp::TimeSpan:
      block.ReadTimeSpan();
      break;
    case BlockOp::ReadSpan: {
      uint8_t wanted = static_cast<uint8_t>(block.ReadByte());
      std::vector<uint8_t> target(wanted);
      int32_t read = block.Read(std::span<uint8_t>(target));
      Expect(read >= 0 && read <= wanted);
      break;
    }
    case BlockOp::ReadVector:
      if constexpr (std::is_same_v<Block, ByteBlock>) {
        std::vector<uint8_t> target;
        int32_t wanted = block.ReadByte();
        Expect(block.Read(target, wanted) <= wanted && static_cast<int32_t>(target.size()) == wanted);
      }
      break;
    case BlockOp::SeekBy:
      block.SetPosition(block.Position() + static_cast<int8_t>(block.ReadByte()));
      break;
    case BlockOp::CopyOut: {
      int16_t offset = block.ReadInt16();
      int16_t length = block.ReadInt16();
      std::vector<uint8_t> bytes = block.ToArray(offset, length);
      Expect(static_cast<int16_t>(bytes.size()) == length);
      block.ToString(offset, length);
      break;
    }
    case BlockOp::RouterPackage:
      ReadRecord<RouterPackage>(block);
      break;
    case BlockOp::MsgRouterPackage:
      ReadRecord<MsgRouterPackage>(block);
      break;
    case BlockOp::WaitRouterPackage:
      ReadRecord<WaitRouterPackage>(block);
      break;
    case BlockOp::WaitPackage:
      ReadRecord<WaitPackage>(block);
      break;
    case BlockOp::Metadata:
      ReadRecord<Metadata>(block);
      break;
    case BlockOp::Count:
      break;
  }
}

// `limit` is where the data ends: Length, or the wrapped array for a value-block view.
template <class Block>
void RunOps(Block& block, int64_t limit) {
  // Seeks may go back, so the steps are bounded as well as the bytes.
  int64_t steps = 4 * limit + 16;
  while (steps-- > 0 && block.Position() >= 0 && block.Position() < limit) {
    auto op = static_cast<uint8_t>(block.ReadByte());
    bool failed = false;
    try {
      RunOp(block, op, limit);
    } catch (const CorvaneException&) {
      failed = true;  // one failure per block keeps the run fast: each throw costs ASan dearly
    }
    // Succeeded or failed, a read never moves the cursor past the data; only a seek may.
    Expect(block.Position() <= limit || IsSeek(op));
    if (failed) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  auto length = static_cast<int32_t>(size);

  {
    ByteBlock pooled(length + kStaleBytes);
    std::vector<uint8_t> stale(static_cast<size_t>(length + kStaleBytes), kStale);
    pooled.Write(stale);
    pooled.Reset();
    pooled.Write(input);
    pooled.SetPosition(0);
    RunOps(pooled, pooled.Length());
  }
  {
    std::vector<uint8_t> copy(input.begin(), input.end());
    ByteBlock view{std::span<uint8_t>(copy)};
    RunOps(view, view.Length());
  }
  {
    ValueByteBlock value(length + kStaleBytes);
    value.Write(input);
    value.SetPosition(0);
    RunOps(value, value.Length());
  }
  {
    std::vector<uint8_t> copy(input.begin(), input.end());
    ValueByteBlock wrapped{std::span<uint8_t>(copy)};
    RunOps(wrapped, length);
  }
  return 0;
}
