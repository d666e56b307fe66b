#pragma once

#include <string>
#include <string_view>

namespace Castwell::Tools {

/// Dotted IPv4 with four parts of 0 to 255 (ASCII digits, leading zeros allowed), the whole text.
bool IsIP(std::string_view ip);
/// Cleans a path for display and comparison: backslashes to "/", "//" to "/", trim, "///" to "/",
/// trim; each replacement one left-to-right pass.
std::string FormatAssetPath(std::string_view filePath);
/// Ends with one of the image extensions the player knows (case-sensitive).
bool IsImg(std::string_view fileName);
/// Starts with one of the stream schemes the player knows (case-sensitive).
bool IsStream(std::string_view fileName);
/// The text after the last "/"; the whole text when it has none.
std::string FileName(std::string_view path);
/// "ip:port" with every part of a dotted IPv4 address read as decimal, so that "192.168.001.010"
/// names 192.168.1.10 and not what the system's parser makes of leading zeros. Any other text
/// comes back unchanged.
std::string DecimalHost(std::string_view host);

}  // namespace Castwell::Tools
