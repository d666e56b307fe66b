#pragma once

#include <cstdint>

namespace Corvane {

/// How a file transfer treats an interrupted earlier attempt; one byte on the wire.
enum class TransferFlags : uint8_t {
  None = 0,
  /// The receiver keeps a resume record, and a later transfer of the same file to the same save
  /// path goes on from the recorded position.
  BreakpointResume = 1,
  /// The sender sends the file's MD5, and a resume is accepted only when the recorded MD5 is the
  /// same. The finished file is not hashed.
  MD5Verify = 2,
  /// Travels with the request; nothing acts on it, so a failed receive keeps its ".pyrn" file.
  DeleteWhenFail = 4,
};

constexpr TransferFlags operator|(TransferFlags a, TransferFlags b) {
  return static_cast<TransferFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool HasFlag(TransferFlags mask, TransferFlags flag) {
  return (static_cast<uint8_t>(mask) & static_cast<uint8_t>(flag)) == static_cast<uint8_t>(flag);
}

}  // namespace Corvane
