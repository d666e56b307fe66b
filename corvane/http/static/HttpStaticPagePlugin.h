#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <corvane/http/service/HttpPluginBase.h>
#include <corvane/http/static/FileCachePool.h>

namespace Corvane {

/// Serves the files of its folders from memory: a GET whose path is a key of FileCache is answered
/// "200" with the cached bytes and the content type of the path's extension; any other request
/// passes on unanswered. Paths are only looked up, never joined to a folder, so no request reaches
/// a file outside the folders. Keys follow FileCachePool (case-sensitive, one "/" after the prefix).
/// One plugin serves every connection at once.
class HttpStaticPagePlugin : public HttpPluginBase<ITcpClientBase> {
 public:
  static constexpr std::chrono::hours kDefaultTimeout{1};

  FileCachePool& FileCache() { return *m_fileCache; }

  /// Loads and watches a folder; false when a file or the folder could not be read (the other
  /// files are served all the same).
  bool AddFolder(const std::string& path, const std::string& prefix = "/", const std::string& filter = "*.*",
                 std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  void RemoveFolder(const std::string& path) { m_fileCache->RemovePath(path); }
  void ClearFolder() { m_fileCache->Clear(); }

  using HttpPluginBase<ITcpClientBase>::OnGet;
  void OnGet(ITcpClientBase& client, HttpContextEventArgs& e) override;

 private:
  std::shared_ptr<FileCachePool> m_fileCache = std::make_shared<FileCachePool>();
};

}  // namespace Corvane
