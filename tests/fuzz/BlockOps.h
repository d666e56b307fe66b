#pragma once
// The operations of the byte-block target: each step reads one op byte from the block itself,
// then runs that op on the bytes that follow. Shared with the seed writer.

#include <cstdint>

namespace Corvane::Fuzz {

enum class BlockOp : uint8_t {
  String,
  BytesPackage,
  BytesPackageInfo,
  IsNull,
  Byte,
  Boolean,
  Int16,
  UInt16,
  Char,
  Int32,
  UInt32,
  Float,
  Int64,
  UInt64,
  Double,
  DateTime,
  TimeSpan,
  ReadSpan,    // a count byte, then up to that many bytes
  ReadVector,  // a count byte, then that many bytes into a new array
  SeekBy,      // a signed byte added to Position, unchecked
  CopyOut,     // int16 offset and length for ToArray and ToString
  // The package records, read with Unpackage (byte blocks only); new records join here.
  RouterPackage,
  MsgRouterPackage,
  WaitRouterPackage,
  WaitPackage,
  Metadata,
  Count,
};

/// Op bytes at or above this read in big-endian order (where the op has an order).
inline constexpr uint8_t kBigEndianOps = 0x80;

}  // namespace Corvane::Fuzz
