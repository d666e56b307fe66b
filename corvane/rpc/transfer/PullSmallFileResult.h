#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/results/ResultBase.h>

namespace Corvane {

/// The outcome of a small-file pull: a code, a message and, on success, the file's bytes.
class PullSmallFileResult : public ResultBase {
 public:
  PullSmallFileResult(Corvane::ResultCode code, std::optional<std::string> message)
      : ResultBase(code, std::move(message)) {}
  /// Success, with the pulled bytes (none when the peer sent none).
  explicit PullSmallFileResult(std::optional<std::vector<uint8_t>> value)
      : ResultBase(Corvane::ResultCode::Success), m_value(std::move(value)) {}
  /// The message is the code's text.
  explicit PullSmallFileResult(Corvane::ResultCode code) : ResultBase(code) {}

  /// The file's bytes; none unless the pull succeeded.
  const std::optional<std::vector<uint8_t>>& Value() const { return m_value; }

  /// Writes Value as the whole content of the file at `path`. The bytes go to a new file beside
  /// it, which then replaces the old one, so the path holds the old file or the new one, never a
  /// mixture. Without `overwrite` an existing file is kept and the save fails. Success, or code
  /// Exception with the reason: no Value (nothing is touched), an existing file, or the system's
  /// failure.
  Result Save(const std::filesystem::path& path, bool overwrite) const;

 private:
  std::optional<std::vector<uint8_t>> m_value;
};

}  // namespace Corvane
