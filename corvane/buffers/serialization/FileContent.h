#pragma once
// Whole-file reads and writes for the serializers and the settings and XML files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

/// Makes `content` the whole content of the file, creating it when missing. The bytes go to a new
/// file beside it first, which then takes its place (with the old file's permissions), so a failed
/// write leaves the old content as it was. Throws std::filesystem::filesystem_error.
void ReplaceFileContent(const std::filesystem::path& path, std::string_view content);

/// The whole file. filesystem_error when the file cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

/// The whole file as UTF-8 text: UTF-8 unless a byte-order mark names UTF-16 (either order), whose
/// text is converted; a UTF-8 mark is dropped. filesystem_error when the file cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace Corvane
