#include <corvane/rpc/transfer/PullSmallFileResult.h>

#include <exception>
#include <string_view>
#include <system_error>

#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/rpc/transfer/LocalFiles.h>

namespace Corvane {

namespace {

constexpr const char* kNoValueText = "没有可保存的文件数据。";

}  // namespace

Result PullSmallFileResult::Save(const std::filesystem::path& path, bool overwrite) const {
  if (!m_value) return Result::FromException(kNoValueText);
  try {
    ThrowIfHoldsNul(path.native());
    std::error_code error;
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return Result::FromException(
          StringResStore::GetDescription(CorvaneStatus::FileExisted, {std::string_view(path.native())}));
    }
    ReplaceFileBytes(path, *m_value);
    return Result::Success();
  } catch (const std::exception& failure) {
    return Result::FromException(failure.what());
  }
}

}  // namespace Corvane
