#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace Corvane::detail {

/// Opens `path` with the open(2) `flags` (O_CLOEXEC is added) and returns the descriptor, which the
/// caller closes; `status` receives the file's status. Only a regular file is accepted, and opening
/// never waits: a FIFO without a writer, a device, a socket or a folder is refused at once with
/// std::filesystem::filesystem_error, as is any failure of the system.
int OpenRegularFile(const std::filesystem::path& path, int flags, struct stat& status);

}  // namespace Corvane::detail
