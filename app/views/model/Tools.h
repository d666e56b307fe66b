#pragma once
// The app's small text helpers, shared by the views.

#include <string>
#include <string_view>

namespace Castwell::Tools {

/// True when the whole text is a dotted IPv4 address of four parts 0 to 255 (ASCII digits; a
/// part may have leading zeros, such as 010).
bool IsIP(std::string_view ip);
/// `host` ("a.b.c.d" or "a.b.c.d:port") with each address part read as decimal, so a stored
/// "192.168.001.010:8890" reaches 192.168.1.10 and not an octal reading; other texts unchanged.
std::string DecimalIPHost(std::string_view host);
/// A path cleaned for display and comparison: back-slashes become "/", then "//" becomes "/",
/// trim, "///" becomes "/", trim (each a single left-to-right pass).
std::string FormatAssetPath(std::string_view filePath);
/// The text after the last "/" (the whole text when there is none).
std::string FileNameOf(std::string_view path);
/// True for a name ending in .png .jpg .jpeg .bmp or their all-capital forms (case-sensitive).
bool IsImg(std::string_view fileName);
/// True for a text starting with http:// rtp:// mms:// or rtsp:// (case-sensitive).
bool IsStream(std::string_view fileName);

}  // namespace Castwell::Tools
