#include <corvane/http/helpers/HttpTools.h>

#include <string_view>
#include <unordered_map>

#include <corvane/http/messages/HttpText.h>

namespace Corvane {

std::string HttpTools::GetContentTypeFromExtension(std::string_view extension) {
  static const std::unordered_map<std::string_view, std::string_view> kTypes = {
      {".js", "text/javascript"},
      {".ps", "application/postscript"},
      {".aac", "audio/aac"},
      {".ac3", "audio/ac3"},
      {".bmp", "image/bmp"},
      {".css", "text/css"},
      {".csv", "text/csv"},
      {".emf", "image/emf"},
      {".gif", "image/gif"},
      {".jpg", "image/jpeg"},
      {".jpm", "image/jpm"},
      {".jpx", "image/jpx"},
      {".jrx", "image/jrx"},
      {".map", "application/json"},
      {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},
      {".ogg", "audio/ogg"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".rtf", "text/rtf"},
      {".rtx", "text/rtx"},
      {".raw", "video/raw"},
      {".svg", "image/svg+xml"},
      {".sql", "application/sql"},
      {".ttf", "font/ttf"},
      {".url", "text/uri-list"},
      {".wmf", "image/wmf"},
      {".xml", "text/xml"},
      {".zip", "application/zip"},
      {".h264", "video/H264"},
      {".h265", "video/H265"},
      {".zlib", "application/zlib"},
      {".tiff", "image/tiff"},
      {".mpeg", "video/mpeg"},
      {".mesh", "model/mesh"},
      {".html", "text/html"},
      {".vrml", "model/vrml"},
      {".sgml", "text/sgml"},
      {".atom", "application/atom+xml"},
      {".json", "application/json"},
      {".gzip", "application/gzip"},
      {".soap", "application/soap+xml"},
      {".http", "message/http"},
      {".xslt", "application/xslt+xml"},
      {".plain", "text/plain"},
      {".s-http", "message/s-http"},
      {".strings", "text/strings"},
      {".fastsoap", "application/fastsoap"},
      {".richtext", "text/richtext"},
  };
  const auto found = kTypes.find(HttpText::ToLower(extension));
  return std::string(found == kTypes.end() ? std::string_view("application/octet-stream") : found->second);
}

}  // namespace Corvane
