/*
 * Holds the two shared converters and the process-wide default, kept in function-local statics
 * that are built on first use.
 */
#include <corvane/buffers/CorvaneBitConverter.h>

namespace Corvane {

// IsSameOfSet() equates little endian with host order; on a big-endian host the converters would
// reverse the wrong values.
static_assert(std::endian::native == std::endian::little, "Corvane runs on little-endian hosts");

const CorvaneBitConverter& CorvaneBitConverter::BigEndian() {
  static const CorvaneBitConverter instance(EndianType::Big);
  return instance;
}

const CorvaneBitConverter& CorvaneBitConverter::LittleEndian() {
  static const CorvaneBitConverter instance(EndianType::Little);
  return instance;
}

std::atomic<const CorvaneBitConverter*>& CorvaneBitConverter::DefaultSlot() {
  static std::atomic<const CorvaneBitConverter*> slot{&LittleEndian()};
  return slot;
}

std::atomic<EndianType>& CorvaneBitConverter::DefaultType() {
  static std::atomic<EndianType> type{EndianType::Little};
  return type;
}

// The type is stored whatever its value, while the slot moves only for Big or Little.
void CorvaneBitConverter::SetDefaultEndianType(EndianType type) {
  DefaultType().store(type, std::memory_order_release);
  if (type == EndianType::Big) DefaultSlot().store(&BigEndian(), std::memory_order_release);
  if (type == EndianType::Little) DefaultSlot().store(&LittleEndian(), std::memory_order_release);
}

}  // namespace Corvane
