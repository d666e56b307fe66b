#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/waits/IWaitResult.h>

namespace Corvane {

/// A stream offer (protocols -400 and -401) and its answer (-1400), carried as a FastBinary
/// object: the sender states how many bytes follow; the receiver echoes the record with Status 1
/// (accepted, ChannelID naming the channel it opened for the data), 2 (refused, with its text in
/// Message) or 3 (failed, with the failure's text). The answer carries no Metadata.
///
/// FastBinary cannot tell an empty text or empty metadata from an absent one: both read back as
/// null.
struct WaitStream : WaitResult {
  static constexpr uint8_t kAccepted = 1;
  static constexpr uint8_t kRefused = 2;
  static constexpr uint8_t kFailed = 3;

  /// The bytes the sender is going to send.
  int64_t Size = 0;
  /// What kind of source the bytes come from; informational only.
  std::optional<std::string> StreamType;
  std::optional<Corvane::Metadata> Metadata;
  int32_t ChannelID = 0;

  static void Describe(TypeBuilder<WaitStream>& type);
};

}  // namespace Corvane
