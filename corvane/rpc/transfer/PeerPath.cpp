#include <corvane/rpc/transfer/PeerPath.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include <corvane/rpc/transfer/IFileResourceController.h>

namespace Corvane {

namespace {

// The canonical components of `path`, the root first and no empty ones; false on any failure.
bool CanonicalComponents(const std::filesystem::path& path, std::vector<std::filesystem::path>& components) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return false;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  if (error) return false;
  for (const std::filesystem::path& part : canonical.lexically_normal())
    if (!part.empty()) components.push_back(part);
  return true;
}

bool HoldsNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

}  // namespace

bool IsInsideRoot(const std::string& root, const std::string& fullPath) noexcept {
  try {
    if (HoldsNul(root) || HoldsNul(fullPath) || fullPath.empty()) return false;
    std::vector<std::filesystem::path> folder;
    std::vector<std::filesystem::path> file;
    std::filesystem::path rootPath = root.empty() ? std::filesystem::path(".") : std::filesystem::path(root);
    if (!CanonicalComponents(rootPath, folder) || !CanonicalComponents(fullPath, file)) return false;
    if (file.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i)
      if (folder[i] != file[i]) return false;
    return true;
  } catch (...) {
    return false;
  }
}

PeerPath PeerPath::Resolve(const IFileResourceController& controller, const std::string& root,
                           const std::optional<std::string>& requested,
                           const std::optional<std::string>& chosen) {
  PeerPath resolved;
  resolved.FullPath = controller.GetFullPath(root, chosen.value_or(std::string()));
  resolved.Allowed = chosen != requested || IsInsideRoot(root, resolved.FullPath);
  return resolved;
}

}  // namespace Corvane
