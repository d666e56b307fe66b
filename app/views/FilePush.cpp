#include "views/FilePush.h"

#include <filesystem>

#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/rpc/transfer/FileOperator.h>

namespace Castwell {

FilePush WholeFilePush() {
  return [](Corvane::TcpCorvaneRpcClient& client, const std::shared_ptr<Corvane::FileOperator>& file) {
    const std::filesystem::path local = file->ResourcePath().value_or("");
    std::error_code error;
    const auto size = std::filesystem::file_size(local, error);
    if (!error) file->SetLength(static_cast<int64_t>(size));
    Corvane::Result result = client.PushSmallFile(file->SavePath().value_or(""), local, file->Metadata(),
                                                  file->Timeout(), file->Token());
    if (result.ResultCode() == Corvane::ResultCode::Success && !error)
      file->AddFlow(static_cast<int32_t>(size));
    file->SetResult(std::move(result));
  };
}

}  // namespace Castwell
