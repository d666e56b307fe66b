#include <corvane/http/static/HttpStaticPagePlugin.h>

#include <filesystem>

#include <corvane/http/helpers/HttpExtensions.h>

namespace Corvane {

bool HttpStaticPagePlugin::AddFolder(const std::string& path, const std::string& prefix,
                                     const std::string& filter,
                                     std::optional<std::chrono::milliseconds> timeout) {
  return m_fileCache->InsertPath(path, prefix, filter, timeout.value_or(kDefaultTimeout));
}

void HttpStaticPagePlugin::OnGet(ITcpClientBase& client, HttpContextEventArgs& e) {
  const auto& request = *e.Context->Request();
  if (auto bytes = m_fileCache->Find(request.RelativeURL())) {
    auto response = e.Context->Response();
    SetStatus(*response);
    SetContentTypeByExtension(*response, std::filesystem::path(request.RelativeURL()).extension().string());
    response->SetContentLength(static_cast<int64_t>(bytes->size()));
    if (bytes->empty()) {
      response->Answer();
    } else {
      response->WriteContent(*bytes);
    }
    e.Handled = true;
  }
  HttpPluginBase<ITcpClientBase>::OnGet(client, e);
}

}  // namespace Corvane
